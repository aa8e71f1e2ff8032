#include "skv/app/url_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app_fakes.h"
#include "skv/app/file_exists.h"
#include "skv/app/update/update_ports.h"
#include "skv/app/url_defaults.h"
#include "skv/app/url_file_format.h"
#include "support/captured_diagnostics.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using skvtest::readFile;
using skvtest::writeFile;

const char kReadError[] =
    "Satellite file read error.  Resetting to default settings and continuing.";

struct UrlFileFixture : ::testing::Test {
    skvtest::TempDir app;
    skvtest::TempDir temp;
    skvtest::FakeClock clock;
    skvtest::ScriptedDialogs dialogs;
    skvtest::FakeProtector protector;
    skv::SkvContext ctx;
    skv::MessageLog log{ctx, clock, {}};
    skv::UrlFile file{ctx, dialogs, log, protector};

    void SetUp() override {
        ctx.appPath = app.str();
        ctx.tempPath = temp.str() + "/";
        fs::create_directory(app.path() / "temp");
    }
    fs::path settingsPath() const { return temp.path() / "skvurl.dat"; }
    std::string logText() const { return readFile(app.path() / "temp" / "message.dat"); }
};

TEST_F(UrlFileFixture, MissingFileWithoutCatalogueGivesTheBuildDefaultsWithoutABox) {
    ctx.UrlSettings = {"x", "x", "x", "x", "x", "x"};
    const skvtest::CapturedDiagnostics diagnostics;
    file.readurlfile();
    const std::string said = diagnostics.text();
    EXPECT_EQ(ctx.UrlSettings, skv::defaultUrlSettings());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_NE(said.find("catalogue.json cannot be opened"), std::string::npos) << said;
    EXPECT_NE(said.find("built-in picture addresses"), std::string::npos) << said;
    EXPECT_EQ(skv::defaultUrlSettings().durl.substr(0, 7), "http://");
    EXPECT_TRUE(skv::defaultUrlSettings().durl.ends_with("/data/g8/latest_g8vis.gif"));
    EXPECT_TRUE(skv::defaultUrlSettings().nurl.ends_with("/data/g8/latest_g8ir.gif"));
}

// A new installation takes the shipped catalogue's pictures for its home.
TEST_F(UrlFileFixture, MissingFileTakesTheCatalogueEntryForTheHome) {
    fs::create_directory(app.path() / "database");
    fs::copy_file(SKYVANE_SOURCE_DIR "/data/catalogue.json",
                  app.path() / "database" / "catalogue.json");
    ctx.homePosition = {27.9425F, -82.4625F};  // Tampa
    file.readurlfile();
    EXPECT_EQ(
        ctx.UrlSettings,
        (skv::UrlSettingsRecord{
            "https://cdn.star.nesdis.noaa.gov/GOES19/ABI/CONUS/GEOCOLOR/2500x1500.jpg", "", "",
            "https://cdn.star.nesdis.noaa.gov/GOES19/ABI/CONUS/13/2500x1500.jpg", "", ""}));
    ctx.homePosition = {45.5183F, -122.6643F};  // Portland, OR
    file.readurlfile();
    EXPECT_EQ(ctx.UrlSettings.durl,
              "https://cdn.star.nesdis.noaa.gov/GOES18/ABI/CONUS/GEOCOLOR/2500x1500.jpg");
    EXPECT_TRUE(dialogs.shown.empty());

    // An existing settings file is read as it stands.
    writeFile(settingsPath(),
              "\"http://mine/d.gif\",\"\",\"\"\r\n\"http://mine/n.gif\",\"\",\"\"\r\n");
    file.readurlfile();
    EXPECT_EQ(ctx.UrlSettings.durl, "http://mine/d.gif");
    EXPECT_EQ(readFile(settingsPath()),
              "\"http://mine/d.gif\",\"\",\"\"\r\n\"http://mine/n.gif\",\"\",\"\"\r\n");
}

TEST_F(UrlFileFixture, MissingFileWithAnUnusableCatalogueGivesTheBuildDefaults) {
    fs::create_directory(app.path() / "database");
    writeFile(app.path() / "database" / "catalogue.json", "{\"entries\": [");
    const skvtest::CapturedDiagnostics diagnostics;
    file.readurlfile();
    const std::string said = diagnostics.text();
    EXPECT_EQ(ctx.UrlSettings, skv::defaultUrlSettings());
    EXPECT_NE(said.find("is not valid JSON"), std::string::npos) << said;
}

TEST_F(UrlFileFixture, WriteThenReadKeepsEveryValueAndSealsPasswords) {
    const skv::UrlSettingsRecord s{"http://h/a,b.gif", " u1", "pa\"ss,1",
                                   "http://h/n",       "u2",  "pw2"};
    ctx.UrlSettings = s;
    file.writeurlfile();

    const std::string text = readFile(settingsPath());
    EXPECT_EQ(text.find("pa\"ss"), std::string::npos);
    EXPECT_NE(text.find("\"skv1:"), std::string::npos);
    EXPECT_EQ(text.substr(0, text.find("\r\n")).find("\"http://h/a,b.gif\",\" u1\",\"skv1:"), 0U);
#ifndef _WIN32  // Windows files have no mode bits
    struct stat st {};
    ASSERT_EQ(::stat(settingsPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600U);
#endif

    ctx.UrlSettings = {};
    file.readurlfile();
    EXPECT_EQ(ctx.UrlSettings, s);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(UrlFileFixture, PlainPasswordFieldsOfOlderFilesAreReadAsThemselves) {
    writeFile(settingsPath(),
              "\"http://d\",\"me\",\"secret\"\r\n\"http://n\",\"\",\"skv2:abc\"\r\n");
    file.readurlfile();
    EXPECT_EQ(ctx.UrlSettings,
              (skv::UrlSettingsRecord{"http://d", "me", "secret", "http://n", "", "skv2:abc"}));
}

TEST_F(UrlFileFixture, SealedFieldOfAnotherUserReadsAsEmptyPassword) {
    ctx.UrlSettings = {"d", "", "one", "n", "", "two"};
    file.writeurlfile();
    protector.key = "bob";
    file.readurlfile();
    EXPECT_EQ(ctx.UrlSettings, (skv::UrlSettingsRecord{"d", "", "", "n", "", ""}));
}

TEST_F(UrlFileFixture, AnUnopenedPasswordIsKeptAsStoredUntilANewOneIsEntered) {
    ctx.UrlSettings = {"d", "u", "one", "n", "", "two"};
    file.writeurlfile();
    const std::string stored = readFile(settingsPath());
    protector.key = "bob";
    const skvtest::CapturedDiagnostics diagnostics;
    file.readurlfile();
    const std::string err = diagnostics.text();
    EXPECT_NE(err.find("dpw and npw do not open with this user's key"), std::string::npos) << err;
    EXPECT_NE(logText().find("dpw and npw do not open"), std::string::npos) << logText();
    file.writeurlfile();
    EXPECT_EQ(readFile(settingsPath()), stored);

    // A day password entered anew is sealed with the key in use; the night
    // one, never opened, stays as it was.
    skv::SatUrlForm form(ctx);
    form.ok({"d", "u", "three", "n", "", ""});
    EXPECT_TRUE(ctx.unopenedPasswords.dpw.empty());
    file.writeurlfile();
    file.readurlfile();
    EXPECT_EQ(ctx.UrlSettings.dpw, "three");
    EXPECT_EQ(ctx.UrlSettings.npw, "");
    protector.key = "alice";
    file.readurlfile();
    EXPECT_EQ(ctx.UrlSettings.npw, "two");
    EXPECT_EQ(ctx.UrlSettings.dpw, "");
}

TEST_F(UrlFileFixture, BytesThatAreNotUtf8SurviveOkWithoutAnEdit) {
    // A file written on Windows in its code page: é and € as single bytes.
    const std::string stored =
        "\"http://h/caf\xe9.gif\",\"Jos\xe9\",\"\x80uro\"\r\n\"http://h/n.gif\",\"\",\"\"\r\n";
    writeFile(settingsPath(), stored);
    file.readurlfile();
    skv::SatUrlForm form(ctx);
    EXPECT_EQ(form.values().durl, "http://h/caf\xc3\xa9.gif");
    EXPECT_EQ(form.values().dpw, "\xe2\x82\xacuro");
    form.ok(form.values());  // OK without any edit
    file.writeurlfile();
    const std::string written = readFile(settingsPath());
    EXPECT_EQ(written.substr(0, written.find(',')), "\"http://h/caf\xe9.gif\"");
    EXPECT_EQ(written.find("\xef\xbf\xbd"), std::string::npos);
    file.readurlfile();
    EXPECT_EQ(ctx.UrlSettings, (skv::UrlSettingsRecord{"http://h/caf\xe9.gif", "Jos\xe9", "\x80uro",
                                                       "http://h/n.gif", "", ""}));
}

TEST_F(UrlFileFixture, SealedFieldThatWasChangedReadsAsEmptyPassword) {
    writeFile(settingsPath(), "\"d\",\"\",\"skv1:not base64!\"\r\n\"n\",\"\",\"skv1:\"\r\n");
    file.readurlfile();
    EXPECT_EQ(ctx.UrlSettings.dpw, "");
    EXPECT_EQ(ctx.UrlSettings.npw, "");
    EXPECT_EQ(ctx.UrlSettings.durl, "d");
}

struct BadFile {
    std::string name;
    std::string bytes;
};

class UrlFileBadFile : public UrlFileFixture, public ::testing::WithParamInterface<BadFile> {};

TEST_P(UrlFileBadFile, ShowsReadErrorThenDefaultsForAllSixFields) {
    writeFile(settingsPath(), GetParam().bytes);
    ctx.UrlSettings = {"x", "x", "x", "x", "x", "x"};
    file.readurlfile();
    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown[0].text, kReadError);
    EXPECT_EQ(dialogs.shown[0].title, "Error");
    EXPECT_EQ(dialogs.shown[0].icon, skv::BoxIcon::Critical);
    EXPECT_EQ(dialogs.shown[0].buttons, skv::BoxButtons::Ok);
    EXPECT_EQ(ctx.UrlSettings, skv::defaultUrlSettings());
}

// A broken file ends where a missing one does: the catalogue's pictures for
// the home, not the built-in addresses.
TEST_P(UrlFileBadFile, FallsBackToWhatAMissingFileGives) {
    fs::create_directory(app.path() / "database");
    fs::copy_file(SKYVANE_SOURCE_DIR "/data/catalogue.json",
                  app.path() / "database" / "catalogue.json");
    ctx.homePosition = {45.5183F, -122.6643F};  // Portland, OR
    file.readurlfile();
    const skv::UrlSettingsRecord missing = ctx.UrlSettings;
    ASSERT_NE(missing, skv::defaultUrlSettings());
    ASSERT_TRUE(dialogs.shown.empty());

    writeFile(settingsPath(), GetParam().bytes);
    ctx.UrlSettings = {"x", "x", "x", "x", "x", "x"};
    file.readurlfile();
    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown[0].text, kReadError);
    EXPECT_EQ(ctx.UrlSettings, missing);
}

void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlFileBadFile,
    ::testing::Values(BadFile{"MissingSecondLine", "\"day\",\"me\",\"pw\"\r\n"},
                      BadFile{"FewerThanSix", "\"a\",\"b\",\"c\"\r\n\"d\"\r\n"},
                      BadFile{"BinaryJunk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
                      BadFile{"UnterminatedQuote", "\"a\",\"b\",\"c\"\r\n\"d\",\"e\",\"f"},
                      BadFile{"TenMegabytes", std::string(10 * 1024 * 1024, 'z')}),
    [](const auto& info) { return info.param.name; });

TEST_F(UrlFileFixture, UnreadableSettingsPathShowsReadError) {
    // A file name that exists but cannot be opened for reading.
    writeFile(settingsPath(), "\"a\",\"b\",\"c\"\r\n\"d\",\"e\",\"f\"\r\n");
#ifdef _WIN32
    GTEST_SKIP() << "Windows files cannot be made unreadable through their attributes";
#else
    ::chmod(settingsPath().c_str(), 0);
    if (::access(settingsPath().c_str(), R_OK) == 0)
        GTEST_SKIP() << "running with root rights";
#endif
    file.readurlfile();
    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown[0].text, kReadError);
    EXPECT_EQ(ctx.UrlSettings, skv::defaultUrlSettings());
}

TEST_F(UrlFileFixture, FolderInPlaceOfTheFileCountsAsNoFile) {
    fs::create_directory(settingsPath());
    file.readurlfile();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ctx.UrlSettings, skv::defaultUrlSettings());
}

TEST_F(UrlFileFixture, WriteFailureGoesToMessageLogAndKeepsOldFile) {
    const std::string old = "\"old\",\"\",\"\"\r\n\"old\",\"\",\"\"\r\n";
    writeFile(settingsPath(), old);
    ctx.UrlSettings = {"new", "", "", "new", "", ""};
    ctx.tempPath = temp.str() + "/missing-folder/";
    file.writeurlfile();
    EXPECT_EQ(readFile(settingsPath()), old);
    EXPECT_EQ(ctx.logMessage,
              "KELEngine error: Path not found occurred in skvfrm, general, writeurlfile");
    EXPECT_NE(logText().find("- KELEngine error: Path not found occurred in skvfrm, general, "
                             "writeurlfile\r\n3\r\n"),
              std::string::npos);
}

// Another program keeping the file (the settings window) hears of every
// problem through its sink: no box, no message log, nothing on stderr; the
// values are the ones skv would have.
TEST_F(UrlFileFixture, ProblemsGoToTheSinkInsteadOfBoxesLogAndStderr) {
    std::vector<std::string> heard;
    file.reportProblemsTo([&heard](const std::string& s) { heard.push_back(s); });
    struct Case {
        const char* label;
        std::function<void()> act;
        const char* heardHas;
    };
    const Case cases[] = {
        {"no catalogue for a new installation", [&] { file.readurlfile(); },
         "catalogue.json cannot be opened"},
        {"unreadable file",
         [&] {
             writeFile(settingsPath(), "\"unclosed");
             file.readurlfile();
             EXPECT_EQ(ctx.UrlSettings, skv::defaultUrlSettings());
         },
         "cannot be read"},
        {"passwords of another key",
         [&] {
             ctx.UrlSettings = {"d", "u", "one", "n", "", "two"};
             file.writeurlfile();
             protector.key = "bob";
             file.readurlfile();
             EXPECT_EQ(ctx.UrlSettings.dpw, "");
             EXPECT_FALSE(ctx.unopenedPasswords.dpw.empty());
         },
         "dpw and npw do not open with this user's key"},
        {"a file that cannot be written",
         [&] {
             ctx.tempPath = temp.str() + "/missing-folder/";
             file.writeurlfile();
             ctx.tempPath = temp.str() + "/";
         },
         "cannot be written"},
    };
    for (const Case& c : cases) {
        heard.clear();
        const skvtest::CapturedDiagnostics diagnostics;
        c.act();
        EXPECT_EQ(diagnostics.text(), "") << c.label;
        std::string all;
        for (const std::string& h : heard) all += h + "\n";
        EXPECT_NE(all.find(c.heardHas), std::string::npos) << c.label << ": " << all;
        EXPECT_TRUE(dialogs.shown.empty()) << c.label;
        EXPECT_FALSE(fs::exists(app.path() / "temp" / "message.dat")) << c.label;
    }
}

TEST_F(UrlFileFixture, SealFailureLeavesOldFileAndIsLogged) {
    const std::string old = "\"old\",\"\",\"\"\r\n\"old\",\"\",\"\"\r\n";
    writeFile(settingsPath(), old);
    protector.broken = true;
    ctx.UrlSettings = {"new", "", "secret", "new", "", ""};
    file.writeurlfile();
    EXPECT_EQ(readFile(settingsPath()), old);
    EXPECT_EQ(ctx.logMessage,
              "KELEngine error: Permission denied occurred in skvfrm, general, writeurlfile");
}

struct ExistsCase {
    std::string name;
    std::string relative;  // under the test folder; "" = the empty path
    bool exists;
    bool box;
};

class FileExists : public UrlFileFixture, public ::testing::WithParamInterface<ExistsCase> {};

TEST_P(FileExists, FindsOnlyNormalFiles) {
    writeFile(temp.path() / "plain.dat", "x");
    writeFile(temp.path() / ".hidden", "x");
    fs::create_directory(temp.path() / "folder");
    const auto& c = GetParam();
#ifdef _WIN32
    std::error_code noLink;  // Windows lets only some users make symbolic links
    fs::create_symlink("loop", temp.path() / "loop", noLink);
    if (noLink && c.relative == "loop")
        GTEST_SKIP() << "no symbolic link could be made here: " << noLink.message();
#else
    fs::create_symlink("loop", temp.path() / "loop");
#endif
    const std::string path = c.relative.empty() ? "" : (temp.path() / c.relative).string();
    EXPECT_EQ(skv::fileexists(dialogs, path), c.exists);
    if (c.box) {
        ASSERT_EQ(dialogs.shown.size(), 1U);
        EXPECT_EQ(dialogs.shown[0].text, "fileexists error");
        EXPECT_EQ(dialogs.shown[0].title, "Skyvane");
        EXPECT_EQ(dialogs.shown[0].icon, skv::BoxIcon::None);
        EXPECT_EQ(dialogs.shown[0].buttons, skv::BoxButtons::Ok);
    } else {
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

void PrintTo(const ExistsCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileExists,
    ::testing::Values(ExistsCase{"NormalFile", "plain.dat", true, false},
                      ExistsCase{"Missing", "nothing.dat", false, false},
                      ExistsCase{"MissingFolder", "no/such/file", false, false},
                      ExistsCase{"Folder", "folder", false, false},
                      ExistsCase{"Hidden", ".hidden", false, false},
                      ExistsCase{"UnderAFile", "plain.dat/x", false, false},
                      ExistsCase{"BadNameIsSilent", std::string(5000, 'n'), false, false},
                      ExistsCase{"EmptyNameIsSilent", "", false, false},
                      ExistsCase{"OtherFailureShowsBox", "loop", false, true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
