// The wallpaper setter against real programs: gsettings with its key-file
// back end, xfconf on a private session bus, and the X11 root window of a
// private Xvfb server.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "skv/app/limits_file.h"
#include "skv/platform/common/wallpaper/desktop_commands.h"
#include "skv/platform/linux/wallpaper/desktop_wallpaper_setter.h"
#include "skv/platform/linux/wallpaper/posix_command_runner.h"
#include "skv/platform/linux/wallpaper/x11_root_painter.h"
#include "skv/platform/qt/picture/qt_picture_converter.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using skv::Argv;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    // The old value is copied into old_ before setenv runs, because the pointer from getenv may
    // not survive the change. A variable that was not set leaves old_ without a value, which is
    // different from one set to an empty string.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that did not exist before is removed again, not left empty, since programs may
    // treat the two differently. Objects of this class on one stack are undone in reverse order,
    // so nested changes to the same name also unwind correctly.
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name has to outlive the object; the string literals passed
    // in this file do.
    const char* name_;
    std::optional<std::string> old_;
};

// Strips newlines and blanks from the end only, so that the output of a command can be compared
// with a plain string; text made of nothing else becomes empty.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// --- running commands -----------------------------------------------------------

TEST(PosixCommandRunner, ArgumentsReachTheProgramUnchangedAndResultsComeBack) {
    skv::PosixCommandRunner runner;
    // A shell in between would split at the semicolon, run what stands in $(x) and the backquotes
    // and expand the star. Getting them back letter for letter shows that each list element
    // arrives as one argument.
    const skv::CommandResult echoed = runner.run({"printf", "%s|%s", "a;b $(x) `y`", "*"});
    EXPECT_TRUE(echoed.succeeded());
    EXPECT_EQ(echoed.output, "a;b $(x) `y`|*");

    // The program starts and then fails, so started stays true and the status tells the failure.
    // The errors field keeps the final newline of the error stream, while describeFailure leaves
    // it out of its sentence.
    const skv::CommandResult failed = runner.run({"sh", "-c", "echo oops >&2; exit 3"});
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_EQ(failed.errors, "oops\n");
    EXPECT_EQ(skv::describeFailure({"sh"}, failed), "sh ended with status 3: oops");

    const skv::CommandResult missing = runner.run({"no-such-program-skyvane"});
    EXPECT_FALSE(missing.started);

    // The limit of 200 runs out long before the 30 seconds of sleep do. The result then has
    // started true and exitCode -1, a value no program can return itself, so a run cut short
    // differs from both a missing program and a failing one.
    skv::PosixCommandRunner impatient(200);
    const skv::CommandResult stuck = impatient.run({"sleep", "30"});
    EXPECT_TRUE(stuck.started);
    EXPECT_EQ(stuck.exitCode, -1);
}

// --- gsettings ------------------------------------------------------------------

struct GsettingsCase {
    const char* desktop;
    const char* schema;
    const char* key;
    // True where the key holds a file URI, false where it holds a plain path; it decides how the
    // expected value is built.
    bool uri;
};

TEST(GsettingsWallpaper, DesktopSettingsNameTheNewFile) {
    skvtest::TempDir dir;
    // With the key-file back end the settings live in a file below XDG_CONFIG_HOME, which the next
    // line moves into the temporary folder. The separate gsettings processes started later see
    // what the setter wrote, and the settings of the real user are not touched.
    ScopedEnv backend("GSETTINGS_BACKEND", "keyfile");
    ScopedEnv config("XDG_CONFIG_HOME", (dir.path() / "config").string());
    fs::create_directories(dir.path() / "pictures");
    const std::string bmp = (dir.path() / "pictures" / "temp.bmp").string();
    // Two bytes are enough here, because this test looks at the names in the settings and not at
    // pixels.
    skvtest::writeFile(bmp, "BM");
    skv::PosixCommandRunner runner;

    const GsettingsCase cases[] = {
        {"ubuntu:GNOME", "org.gnome.desktop.background", "picture-uri", true},
        {"Budgie:GNOME", "org.gnome.desktop.background", "picture-uri-dark", true},
        {"X-Cinnamon", "org.cinnamon.desktop.background", "picture-uri", true},
        {"MATE", "org.mate.background", "picture-filename", false},
    };
    // Counts over all desktops, not per setter: every round makes a new setter, yet the numbering
    // goes on in the same folder, so the four cases expect wallpaper-1.bmp to wallpaper-4.bmp.
    int n = 0;
    for (const GsettingsCase& c : cases) {
        SCOPED_TRACE(c.desktop);
        skv::DesktopWallpaperSetter setter(runner, {{"XDG_CURRENT_DESKTOP", c.desktop}});
        const skv::StepOutcome outcome = setter.setWallpaper(bmp);
        ASSERT_TRUE(outcome.ok) << outcome.reason;
        const std::string shown =
            (dir.path() / "pictures" / ("wallpaper-" + std::to_string(++n) + ".bmp")).string();
        const std::string expected = c.uri ? skv::fileUri(shown) : shown;
        // gsettings prints a string value in single quotes, so the expected text gets them too.
        EXPECT_EQ(trimmed(runner.run({"gsettings", "get", c.schema, c.key}).output),
                  "'" + expected + "'");
        EXPECT_EQ(trimmed(runner.run({"gsettings", "get", c.schema, "picture-options"}).output),
                  "'scaled'");
    }
}

// --- xfconf ---------------------------------------------------------------------

TEST(XfconfWallpaper, EveryMonitorAndWorkspaceGetsTheNewFile) {
    skvtest::TempDir dir;
    // Set before the bus starts, since services that the bus launches inherit its environment; the
    // xfconf daemon then stores its channel in the temporary folder.
    ScopedEnv config("XDG_CONFIG_HOME", (dir.path() / "config").string());
    // The daemon prints its address on standard output, where line() picks it up for
    // DBUS_SESSION_BUS_ADDRESS below. With --nofork it stays the direct child, so ending the child
    // ends the bus.
    skvtest::ChildProcess bus(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"});
    ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.line());
    skv::PosixCommandRunner runner;

    // Two workspaces on one monitor and one on a second, so a setter that changed just the first
    // workspace or the first monitor would leave /old.png somewhere.
    const std::vector<std::string> images = {
        "/backdrop/screen0/monitorVirtual1/workspace0/last-image",
        "/backdrop/screen0/monitorVirtual1/workspace1/last-image",
        "/backdrop/screen0/monitorVirtual2/workspace0/last-image",
    };
    const std::string style = "/backdrop/screen0/monitorVirtual1/workspace0/image-style";
    for (const std::string& p : images) {
        // The -n option together with a type creates the property; xfconf-query refuses to set one
        // that does not exist yet.
        ASSERT_TRUE(runner
                        .run({"xfconf-query", "-c", "xfce4-desktop", "-p", p, "-n", "-t", "string",
                              "-s", "/old.png"})
                        .succeeded());
    }
    ASSERT_TRUE(
        runner
            .run({"xfconf-query", "-c", "xfce4-desktop", "-p", style, "-n", "-t", "int", "-s", "5"})
            .succeeded());

    const std::string bmp = (dir.path() / "temp.bmp").string();
    skvtest::writeFile(bmp, "BM");
    skv::DesktopWallpaperSetter setter(runner, {{"XDG_CURRENT_DESKTOP", "XFCE"}});
    const skv::StepOutcome outcome = setter.setWallpaper(bmp);
    ASSERT_TRUE(outcome.ok) << outcome.reason;

    // One call to the setter makes one new file, and all three properties have to name that same
    // file.
    const std::string shown = (dir.path() / "wallpaper-1.bmp").string();
    for (const std::string& p : images) {
        EXPECT_EQ(trimmed(runner.run({"xfconf-query", "-c", "xfce4-desktop", "-p", p}).output),
                  shown)
            << p;
    }
    EXPECT_EQ(trimmed(runner.run({"xfconf-query", "-c", "xfce4-desktop", "-p", style}).output),
              "5");
}

// --- the X11 root window --------------------------------------------------------

struct XDisplay {
    // With -displayfd the server picks a free display number itself and writes it to the
    // descriptor, so tests running side by side do not collide. -noreset matters as well: without
    // it the server would reset when its last client leaves, and the painted root would be lost
    // before a test connects to look at it.
    explicit XDisplay(const std::string& size = "320x240x24")
        : server{{"Xvfb", "-displayfd", "{fd}", "-screen", "0", size, "-nolisten", "tcp",
                  "-noreset"}} {}
    skvtest::ChildProcess server;
    // Has a meaning only once the server has reported its number, so tests check running() first.
    // A line of "99" gives ":99".
    std::string name() const { return ":" + server.line(); }
};

struct Connection {
    xcb_connection_t* c;
    xcb_screen_t* screen;
    // Needs a display that answers, because the first screen is read from the setup at once; tests
    // connect only after the server runs and a painting has succeeded.
    explicit Connection(const std::string& display) : c(xcb_connect(display.c_str(), nullptr)) {
        screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    }
    ~Connection() { xcb_disconnect(c); }

    // Gives XCB_NONE when the atom is unknown, the property is not set or it has another type than
    // PIXMAP. The lookup asks for existing atoms only, so a query leaves no new name on the
    // server.
    xcb_pixmap_t property(const char* name) const {
        auto* a = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 1, static_cast<uint16_t>(strlen(name)), name), nullptr);
        const xcb_atom_t atom = a ? a->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(a);
        if (atom == XCB_ATOM_NONE)
            return XCB_NONE;
        // The length counts units of four bytes, so 1 reads exactly one pixmap id. For an absent
        // property or another type the value length is 0, not 4, and value stays XCB_NONE.
        auto* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, atom, XCB_ATOM_PIXMAP, 0, 1), nullptr);
        xcb_pixmap_t value = XCB_NONE;
        if (r && xcb_get_property_value_length(r) == 4)
            value = *static_cast<xcb_pixmap_t*>(xcb_get_property_value(r));
        free(r);
        return value;
    }
    // Any drawable answers a geometry request, while a freed id gives an error and no reply. Both
    // results belong to the caller and are freed; free accepts the one that is null.
    bool exists(xcb_drawable_t d) const {
        xcb_generic_error_t* e = nullptr;
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, d), &e);
        const bool ok = g != nullptr;
        free(g);
        free(e);
        return ok;
    }
    // The drawable's pixels as RGB32 (depth 24, 32 bits per pixel, LSB first on Xvfb).
    QImage read(xcb_drawable_t d, int w, int h) const {
        // ~0U asks for all bit planes. A failed request, for example for an area that reaches
        // outside the drawable, gives a null image, which callers test with isNull().
        auto* r = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, d, 0, 0, w, h, ~0U), nullptr);
        QImage img(w, h, QImage::Format_RGB32);
        if (r == nullptr)
            return QImage();
        const uint8_t* data = xcb_get_image_data(r);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Rows follow each other without padding at four bytes a pixel: in a picture 320
                // wide, pixel (10, 80) starts at byte (80 * 320 + 10) * 4 = 102440. Blue comes
                // first there, so red is p[2].
                const uint8_t* p = data + (y * w + x) * 4;
                img.setPixel(x, y, qRgb(p[2], p[1], p[0]));
            }
        }
        free(r);
        return img;
    }
};

// 160 x 40: the left half red, the right half blue (wider than the screen's 4:3).
QImage banner() {
    QImage img(160, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 160; ++x)
            img.setPixel(x, y, x < 80 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    }
    return img;
}

TEST(RootWindowWallpaper, PictureFitsOnBlackAndIsPublishedForCompositors) {
    XDisplay display;
    ASSERT_TRUE(display.server.running()) << "Xvfb did not start";
    ASSERT_TRUE(skv::paintRootWindow(banner(), display.name()).ok);

    // The pixmap is read over a connection of its own, as a compositor would do it, so it has to
    // be valid for clients other than the one that painted.
    Connection x(display.name());
    const xcb_pixmap_t pixmap = x.property("_XROOTPMAP_ID");
    ASSERT_NE(pixmap, XCB_NONE);
    EXPECT_EQ(x.property("ESETROOT_PMAP_ID"), pixmap);
    const QImage shown = x.read(pixmap, 320, 240);
    ASSERT_FALSE(shown.isNull());
    // Scaled to 320 x 80, centred: black bars of 80 rows above and below.
    struct Probe {
        int x, y;
        QRgb colour;
    } probes[] = {{10, 0, qRgb(0, 0, 0)},      {300, 79, qRgb(0, 0, 0)},
                  {10, 80, qRgb(255, 0, 0)},   {150, 120, qRgb(255, 0, 0)},
                  {170, 120, qRgb(0, 0, 255)}, {319, 159, qRgb(0, 0, 255)},
                  {10, 160, qRgb(0, 0, 0)},    {319, 239, qRgb(0, 0, 0)}};
    // The picture is doubled to 320 x 80 and starts at row (240 - 80) / 2 = 80. Rows 79 and 80,
    // and 159 and 160, therefore lie on either side of its edges, and the change of colour moves
    // from x = 80 to x = 160.
    for (const Probe& p : probes) EXPECT_EQ(shown.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    // The root window itself shows the same picture.
    EXPECT_EQ(x.read(x.screen->root, 320, 240), shown);
}

TEST(RootWindowWallpaper, NextPictureFreesThePreviousPixmap) {
    XDisplay display;
    ASSERT_TRUE(display.server.running()) << "Xvfb did not start";
    ASSERT_TRUE(skv::paintRootWindow(banner(), display.name()).ok);
    Connection x(display.name());
    const xcb_pixmap_t first = x.property("_XROOTPMAP_ID");
    ASSERT_TRUE(x.exists(first));

    // 64 x 48 has the 4:3 shape of the screen, so it grows five times to exactly 320 x 240 and
    // leaves no bars.
    QImage green(64, 48, QImage::Format_RGB32);
    green.fill(qRgb(0, 200, 0));
    ASSERT_TRUE(skv::paintRootWindow(green, display.name()).ok);
    const xcb_pixmap_t second = x.property("_XROOTPMAP_ID");
    EXPECT_NE(second, first);
    EXPECT_EQ(x.property("ESETROOT_PMAP_ID"), second);
    // Without this release every new picture would leave a pixmap of the size of the screen in the
    // server, here 320 * 240 * 4 bytes = 300 KiB each time.
    EXPECT_FALSE(x.exists(first));
    EXPECT_EQ(x.read(second, 320, 240).pixel(160, 120), qRgb(0, 200, 0));
}

TEST(RootWindowWallpaper, BitmapFromTheUpdateBecomesTheRootPicture) {
    XDisplay display;
    ASSERT_TRUE(display.server.running()) << "Xvfb did not start";
    // The private display is named in the process environment as well as in the map handed to the
    // setter, so neither leads to the screen of the real user.
    ScopedEnv env("DISPLAY", display.name());
    skvtest::TempDir dir;
    const std::string png = (dir.path() / "in.png").string();
    ASSERT_TRUE(banner().save(QString::fromStdString(png), "png"));
    skv::QtPictureConverter pictures(skv::ProgramLimits{}.maxPicturePixels());
    // Loading comes first: the converter keeps the picture, and writeBitmap writes the one it
    // holds.
    ASSERT_TRUE(pictures.load(png).ok);
    const std::string bmp = (dir.path() / "temp.bmp").string();
    ASSERT_TRUE(pictures.writeBitmap(bmp).ok);

    skv::PosixCommandRunner runner;
    // The map has neither a desktop name nor a Wayland display, which leaves the root window as
    // the way to show the picture.
    skv::DesktopWallpaperSetter setter(runner, {{"DISPLAY", display.name()}});
    const skv::StepOutcome outcome = setter.setWallpaper(bmp);
    ASSERT_TRUE(outcome.ok) << outcome.reason;
    Connection x(display.name());
    const QImage shown = x.read(x.property("_XROOTPMAP_ID"), 320, 240);
    EXPECT_EQ(shown.pixel(40, 120), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(280, 120), qRgb(0, 0, 255));

    EXPECT_FALSE(skv::paintRootWindow(banner(), ":999").ok);
}

TEST(RootWindowWallpaper, EachRandrMonitorGetsThePictureFittedWithBlackBetween) {
    if (std::system("command -v xrandr >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xrandr is not installed (package x11-xserver-utils)";
    // Two monitors of 320 x 240 side by side on a 640 x 240 screen.
    XDisplay display("640x240x24");
    ASSERT_TRUE(display.server.running()) << "Xvfb did not start";
    skv::PosixCommandRunner runner;
    // The geometry reads width/millimetres x height/millimetres + x + y. The left monitor takes
    // the output called screen; the right one is declared with no output.
    for (const Argv& argv :
         {Argv{"xrandr", "-d", display.name(), "--setmonitor", "left", "320/0x240/0+0+0", "screen"},
          Argv{"xrandr", "-d", display.name(), "--setmonitor", "right", "320/0x240/0+320+0",
               "none"}}) {
        const skv::CommandResult r = runner.run(argv);
        ASSERT_TRUE(r.succeeded()) << skv::describeFailure(argv, r);
    }
    ASSERT_TRUE(skv::paintRootWindow(banner(), display.name()).ok);
    Connection x(display.name());
    const QImage shown = x.read(x.screen->root, 640, 240);
    ASSERT_FALSE(shown.isNull());
    // In each monitor: 320 x 80 centred, black bars of 80 rows above and below.
    for (int left : {0, 320}) {
        EXPECT_EQ(shown.pixel(left + 10, 40), qRgb(0, 0, 0)) << left;
        EXPECT_EQ(shown.pixel(left + 40, 120), qRgb(255, 0, 0)) << left;
        EXPECT_EQ(shown.pixel(left + 280, 120), qRgb(0, 0, 255)) << left;
        EXPECT_EQ(shown.pixel(left + 300, 200), qRgb(0, 0, 0)) << left;
    }
    // One fit across both would be 640 x 160 with red running to x = 319.
    EXPECT_EQ(shown.pixel(300, 120), qRgb(0, 0, 255));
}

TEST(RootWindowWallpaper, MonitorsOfDifferentShapesEachKeepTheAspect) {
    QImage square(40, 40, QImage::Format_RGB32);
    square.fill(qRgb(255, 255, 255));
    // A wide monitor at the left, a tall one at the right, a gap between.
    const QImage canvas =
        skv::fitToMonitors(square, 500, 300, {QRect(0, 0, 300, 100), QRect(400, 0, 100, 300)});
    // The shorter side of the monitor decides the size: 300 x 100 lets the square grow to 100 x
    // 100, with (300 - 100) / 2 = 100 black columns on each side. In the tall monitor the width is
    // the limit and the bars lie above and below.
    EXPECT_EQ(canvas.pixel(99, 50), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(150, 50), qRgb(255, 255, 255));  // 100 x 100 at x 100..199
    EXPECT_EQ(canvas.pixel(199, 99), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(200, 50), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(350, 150), qRgb(0, 0, 0));  // the gap
    EXPECT_EQ(canvas.pixel(450, 99), qRgb(0, 0, 0));   // above 100 x 100 at y 100..199
    EXPECT_EQ(canvas.pixel(450, 100), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(450, 200), qRgb(0, 0, 0));
    // No monitors: one fit across the whole canvas.
    EXPECT_EQ(skv::fitToMonitors(square, 500, 300, {}), skv::fitOnBlack(square, 500, 300));
}

TEST(RootWindowWallpaper, FitKeepsTheAspectForTallPicturesToo) {
    QImage tall(30, 120, QImage::Format_RGB32);
    tall.fill(qRgb(255, 255, 255));
    // Here the height is the limit: 240 / 120 = 2 gives 60 x 240, and (320 - 60) / 2 = 130 is the
    // first column of the picture. Scaling to the width would cut off most of it.
    const QImage canvas = skv::fitOnBlack(tall, 320, 240);
    // 60 x 240 in the middle: columns 130..189.
    EXPECT_EQ(canvas.pixel(129, 120), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(130, 120), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(189, 0), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(190, 239), qRgb(0, 0, 0));
}

}  // namespace
