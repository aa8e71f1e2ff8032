// The picture-address dialog on Windows under Wine: its resource laid out as
// the Linux dialog, the boxes filled from the form, OK handing the six texts
// to the form, Cancel, Escape and the close button cancelling, Enter pressing
// nothing, control characters leaving a box with a note, a long status
// shortened with its whole text as the tooltip. The dialog is driven from a
// second thread while showModal runs its modal loop.

#include <gtest/gtest.h>
#include <windows.h>
// windows.h first: the common controls' header needs its types.
#include <commctrl.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "skv/platform/windows/wide_text.h"
#include "skv/platform/windows/win32/hidden_window.h"
#include "skv/platform/windows/win32/saturl_dialog_ids.h"
#include "skv/platform/windows/win32/win32_saturl_dialog.h"

namespace {

// In the order day address, user, password, then the same for the night. The six values all
// differ, so two boxes swapped by mistake would show.
const skv::UrlSettingsRecord kStored{"http://h/day.gif",   "dayuser",   "daypw",
                                     "http://h/night.gif", "nightuser", "nightpw"};

// Text beyond 4095 units is cut. The buffer starts zeroed, so a control that cannot be read gives
// an empty string.
std::wstring itemText(HWND dialog, int id) {
    wchar_t buffer[4096] = {};
    ::GetDlgItemTextW(dialog, id, buffer, 4096);
    return buffer;
}

// In screen coordinates, so the rectangles of different controls can be compared directly.
RECT rectOf(HWND dialog, int id) {
    RECT r{};
    ::GetWindowRect(::GetDlgItem(dialog, id), &r);
    return r;
}

// The shown dialog of the thread `thread` (tests run in parallel, each
// with its own dialog on the same display), or none.
HWND shownDialogOf(DWORD thread) {
    HWND found = nullptr;
    ::EnumThreadWindows(
        thread,
        [](HWND w, LPARAM l) -> BOOL {
            wchar_t name[16] = {};
            wchar_t title[64] = {};
            ::GetClassNameW(w, name, 16);
            ::GetWindowTextW(w, title, 64);
            // Other dialogs share the class, so the title is compared as well. A dialog that
            // exists but is still hidden does not count, which keeps the driver waiting until it
            // is shown.
            if (std::wstring(name) == L"#32770" &&
                std::wstring(title) == L"Satellite URL Definition" && ::IsWindowVisible(w)) {
                *reinterpret_cast<HWND*>(l) = w;
                // Stops the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Runs `act` on the dialog from another thread once it is open, then makes
// sure it closes (Cancel) so that showModal returns.
class DialogDriver {
  public:
    // The captured thread id is taken while the constructor runs, so it is the id of the thread
    // that goes on to call showModal. Asked for inside the lambda's body, it would be the driver's
    // own.
    explicit DialogDriver(std::function<void(HWND)> act)
        : thread_([this, act = std::move(act), shower = ::GetCurrentThreadId()] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
              HWND dialog = nullptr;
              // Shown only once its boxes are filled.
              while (dialog == nullptr && std::chrono::steady_clock::now() < deadline) {
                  dialog = shownDialogOf(shower);
                  if (dialog == nullptr)
                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
              // Written on the driver's thread and read by found() after the join, so no lock is
              // needed.
              found_ = dialog != nullptr;
              if (!found_)
                  return;
              // Runs on the driver's thread while the test's thread is inside showModal. Messages
              // sent to the dialog from here are answered by that modal loop.
              act(dialog);
              // Still open (the act was only looking): close it.
              if (::IsWindow(dialog))
                  ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
          }) {}
    // found() may have joined the thread already, and a second join would throw. If the test left
    // run early, the join happens here.
    ~DialogDriver() {
        if (thread_.joinable())
            thread_.join();
    }
    // Waits for the act to end, and may be called once per driver because it leaves the thread
    // joined.
    bool found() {
        thread_.join();
        return found_;
    }

  private:
    bool found_ = false;
    // Declared last, so that found_ is already initialised when the thread starts.
    std::thread thread_;
};

// The members are built in the order written: the form needs the context, and the dialog needs the
// handle of the window. Each test gets a new fixture, so changed settings do not reach the next
// test.
struct Win32SatUrlDialogFixture : ::testing::Test {
    skv::SkvContext ctx;
    skv::SatUrlForm form{ctx};
    skv::HiddenWindow window;
    skv::Win32SatUrlDialog dialog{window.handle()};
    void SetUp() override {
        ctx.UrlSettings = kStored;
        // Holds markup and an ampersand, which the label must show as they are, neither formatted
        // nor taken as a shortcut mark.
        ctx.statusText = "Skyvane status - <b>OK</b> & more";
        ctx.updatePending = rt::kTrue;
    }
    // Shows the dialog while `act` drives it.
    void run(std::function<void(HWND)> act) {
        // Must exist before showModal, which does not return until the dialog closes.
        DialogDriver driver(std::move(act));
        dialog.showModal(form);
        // found() joins the driver first, so an act that captured locals by reference has finished
        // with them when run returns. A failed ASSERT leaves run alone; the test's own lines after
        // it still execute.
        ASSERT_TRUE(driver.found()) << "the dialog did not open";
    }
};

TEST_F(Win32SatUrlDialogFixture, RowsCaptionsButtonsAndTabOrderAreAsTheUserSeesThem) {
    run([this](HWND d) {
        wchar_t title[64] = {};
        ::GetWindowTextW(d, title, 64);
        EXPECT_STREQ(title, L"Satellite URL Definition");
        wchar_t ownerClass[64] = {};
        ::GetClassNameW(::GetWindow(d, GW_OWNER), ownerClass, 64);
        // The owner must be the hidden window itself, since it is the owner that a modal dialog
        // disables while it is open.
        EXPECT_EQ(::GetWindow(d, GW_OWNER), window.handle())
            << "owned by a window of class " << skv::utf8FromWide(ownerClass);
        EXPECT_FALSE(::IsWindowEnabled(window.handle())) << "not modal";
        EXPECT_EQ(itemText(d, IDC_SATURL_INTRO),
                  L"Enter the location of the graphic you want to display, not the html page.  ");
        // Caption, box, note: left to right; the rows top to bottom.
        const struct {
            // An optional of 0 means that the row has no "(optional)" note.
            int caption, box, optional;
            const wchar_t* text;
        } rows[] = {{IDC_DURL_CAPTION, IDC_DURL, 0, L"Day image (URL)"},
                    {IDC_DUID_CAPTION, IDC_DUID, IDC_DUID_OPTIONAL, L"Userid:"},
                    {IDC_DPW_CAPTION, IDC_DPW, IDC_DPW_OPTIONAL, L"Password:"},
                    {IDC_NURL_CAPTION, IDC_NURL, 0, L"Night image (URL)"},
                    {IDC_NUID_CAPTION, IDC_NUID, IDC_NUID_OPTIONAL, L"Userid:"},
                    {IDC_NPW_CAPTION, IDC_NPW, IDC_NPW_OPTIONAL, L"Password:"}};
        // Starting from the introduction makes the first row prove that it lies below it; each
        // later row is compared with the caption above it.
        LONG previousTop = rectOf(d, IDC_SATURL_INTRO).top;
        for (const auto& row : rows) {
            EXPECT_EQ(itemText(d, row.caption), row.text);
            const RECT caption = rectOf(d, row.caption);
            const RECT box = rectOf(d, row.box);
            EXPECT_GT(caption.top, previousTop) << row.box;
            EXPECT_LT(caption.right, box.left) << row.box;
            if (row.optional != 0) {
                EXPECT_EQ(itemText(d, row.optional), L"(optional)");
                EXPECT_LT(box.right, rectOf(d, row.optional).left) << row.box;
            }
            const bool password = row.box == IDC_DPW || row.box == IDC_NPW;
            // The message answers 0 for a box that shows its text plainly, so this also catches an
            // address or user id that is masked by mistake.
            EXPECT_EQ(::SendDlgItemMessageW(d, row.box, EM_GETPASSWORDCHAR, 0, 0),
                      password ? L'*' : 0)
                << row.box;
            previousTop = caption.top;
        }
        EXPECT_GT(rectOf(d, IDC_LATESTSTATUS).top, previousTop);
        EXPECT_EQ(itemText(d, IDC_LATESTSTATUS), L"Skyvane status - <b>OK</b> & more");
        EXPECT_EQ(itemText(d, IDC_OKCMD), L"&OK");
        EXPECT_EQ(itemText(d, IDCANCEL), L"&Cancel");
        EXPECT_LT(rectOf(d, IDC_OKCMD).right, rectOf(d, IDCANCEL).left);
        EXPECT_GT(rectOf(d, IDC_OKCMD).top, rectOf(d, IDC_LATESTSTATUS).top);
        for (int button : {IDC_OKCMD, IDCANCEL}) {
            // With the default style on neither button, Enter has no marked button to press.
            EXPECT_EQ(::GetWindowLongW(::GetDlgItem(d, button), GWL_STYLE) & BS_DEFPUSHBUTTON, 0)
                << button;
        }
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(d, IDC_CONTROLNOTE)));

        // The first box stands again at the end, so the last pair checks that Tab wraps from
        // Cancel to the day address. Nine entries make eight pairs.
        const int tabOrder[] = {IDC_DURL, IDC_DUID,  IDC_DPW,  IDC_NURL, IDC_NUID,
                                IDC_NPW,  IDC_OKCMD, IDCANCEL, IDC_DURL};
        for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i) {
            HWND next = ::GetNextDlgTabItem(d, ::GetDlgItem(d, tabOrder[i]), FALSE);
            EXPECT_EQ(::GetDlgCtrlID(next), tabOrder[i + 1]) << "after " << tabOrder[i];
        }
        RECT frame{};
        RECT work{};
        ::GetWindowRect(d, &frame);
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // The work area is the screen without the taskbar, so a dialog that fits in it can be seen
        // whole.
        EXPECT_LE(frame.right - frame.left, work.right - work.left);
        EXPECT_LE(frame.bottom - frame.top, work.bottom - work.top);
    });
    // Checked after run, because the owner is enabled again as the dialog closes. Left disabled,
    // it would take no more mouse or keyboard input.
    EXPECT_TRUE(::IsWindowEnabled(window.handle())) << "the hidden window stayed disabled";
}

TEST_F(Win32SatUrlDialogFixture, BoxesStartWithTheStoredValues) {
    // The act only looks, so the driver closes the dialog with Cancel afterwards.
    run([](HWND d) {
        const std::pair<int, std::string> expected[] = {
            {IDC_DURL, kStored.durl}, {IDC_DUID, kStored.duid}, {IDC_DPW, kStored.dpw},
            {IDC_NURL, kStored.nurl}, {IDC_NUID, kStored.nuid}, {IDC_NPW, kStored.npw}};
        for (const auto& [id, value] : expected)
            EXPECT_EQ(skv::utf8FromWide(itemText(d, id)), value) << id;
    });
}

TEST_F(Win32SatUrlDialogFixture, OkCopiesTheSixTextsAsTypedAndAsksForAnUpdate) {
    // SetUp leaves the flag true. Cleared here, it can be true at the end only if OK set it.
    ctx.updatePending = rt::kFalse;
    // The spaces, the quote and the comma must arrive unchanged, and an emptied box must give an
    // empty text. The night address and password are not touched, so they must come back as
    // stored.
    run([](HWND d) {
        ::SetDlgItemTextW(d, IDC_DURL, L"  http://new/d.jpg ");
        ::SetDlgItemTextW(d, IDC_DUID, L"");
        ::SetDlgItemTextW(d, IDC_DPW, L"p\"w,1");
        ::SetDlgItemTextW(d, IDC_NUID, L" u ");
        ::SendMessageW(::GetDlgItem(d, IDC_OKCMD), BM_CLICK, 0, 0);
    });
    // The inner parentheses keep the commas between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(ctx.UrlSettings, (skv::UrlSettingsRecord{"  http://new/d.jpg ", "", "p\"w,1",
                                                       kStored.nurl, " u ", kStored.npw}));
    EXPECT_EQ(ctx.updatePending, rt::kTrue);
}

TEST_F(Win32SatUrlDialogFixture, CancelEscapeAndTheCloseButtonAllCancel) {
    // The Escape key is posted, not sent, so that it passes through the modal loop, which is where
    // dialog keys are turned into commands. Sent, it would go straight to the text box.
    const std::pair<const char*, std::function<void(HWND)>> ways[] = {
        {"Cancel button",
         [](HWND d) { ::SendMessageW(::GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0); }},
        {"Escape",
         [](HWND d) { ::PostMessageW(::GetDlgItem(d, IDC_DURL), WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"close button", [](HWND d) { ::PostMessageW(d, WM_CLOSE, 0, 0); }},
    };
    for (const auto& [way, act] : ways) {
        SCOPED_TRACE(way);
        // Set again for each way, because the way before has cleared it.
        ctx.updatePending = rt::kTrue;
        run([&act](HWND d) {
            ::SetDlgItemTextW(d, IDC_DURL, L"http://typed/but/cancelled.gif");
            act(d);
            // Waits for the dialog to go by itself. Without the wait the driver's own closing
            // Cancel could arrive first and hide a way that does nothing.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (::IsWindow(d) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_FALSE(::IsWindow(d)) << "still open";
        });
        EXPECT_EQ(ctx.updatePending, rt::kFalse);
        // The address typed before each cancel would show here if it had been saved.
        EXPECT_EQ(ctx.UrlSettings, kStored);
    }
}

TEST_F(Win32SatUrlDialogFixture, EnterInATextBoxPressesNeitherButton) {
    run([](HWND d) {
        // The text is changed first, so that a save would leave a trace. The keys are posted so
        // that they take the same path through the modal loop as real ones.
        HWND box = ::GetDlgItem(d, IDC_NURL);
        ::SetWindowTextW(box, L"http://changed/n.gif");
        ::PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
        ::PostMessageW(box, WM_KEYUP, VK_RETURN, 0);
        // Handled in order: had Enter pressed OK, the address would be saved.
        ::PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(ctx.UrlSettings, kStored);
}

TEST_F(Win32SatUrlDialogFixture, LineBreaksAndControlCharactersLeaveTheBoxWithANote) {
    run([](HWND d) {
        // The note stays hidden until something has been removed.
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(d, IDC_CONTROLNOTE)));
        HWND durl = ::GetDlgItem(d, IDC_DURL);
        ::SetWindowTextW(durl, L"");
        // What a paste inserts.
        ::SendMessageW(durl, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"http://h/a\r\nb.gif"));
        EXPECT_EQ(itemText(d, IDC_DURL), L"http://h/ab.gif");
        DWORD start = 0;
        DWORD end = 0;
        ::SendMessageW(durl, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                       reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(end, 15u) << "the caret left the end of the text";
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(d, IDC_CONTROLNOTE)));
        EXPECT_EQ(itemText(d, IDC_CONTROLNOTE),
                  L"Line breaks and other control characters cannot be part of an address, a "
                  L"user id or a password; they were removed.");
        // "dayuser" has seven units, so the selection 7 to 7 is the caret at its end and the paste
        // is appended. A tab, 0x7F and 0x85 drop out, which leaves "dayuserabc". The literal is
        // split before the c because \x85c would be read as one escape.
        HWND duid = ::GetDlgItem(d, IDC_DUID);
        ::SendMessageW(duid, EM_SETSEL, 7, 7);
        ::SendMessageW(duid, EM_REPLACESEL, TRUE,
                       reinterpret_cast<LPARAM>(L"a\tb\x7f\x85"
                                                L"c"));
        ::SetDlgItemTextW(d, IDC_NPW, L"pw\n");
        ::SendMessageW(::GetDlgItem(d, IDC_OKCMD), BM_CLICK, 0, 0);
    });
    // The day user and the night password show that the other boxes are cleaned too, and that a
    // text set as a whole is treated like a pasted one.
    EXPECT_EQ(ctx.UrlSettings, (skv::UrlSettingsRecord{"http://h/ab.gif", "dayuserabc", kStored.dpw,
                                                       kStored.nurl, kStored.nuid, "pw"}));
}

TEST_F(Win32SatUrlDialogFixture, TextThatIsNotUtf8IsShownAsWindows1252AndKeptWhenUnchanged) {
    // In UTF-8 the byte 0xE9 must be followed by two continuation bytes. Here a full stop, and
    // below a space, follows it, so neither text is valid UTF-8.
    ctx.UrlSettings.durl = "http://h/caf\xe9.gif";
    ctx.UrlSettings.nuid = "Jos\xe9 \x80";
    run([](HWND d) {
        EXPECT_EQ(itemText(d, IDC_DURL), L"http://h/caf\u00e9.gif");
        // In Windows-1252 the byte 0x80 is the euro sign, U+20AC; in Latin-1 it would be a control
        // character.
        EXPECT_EQ(itemText(d, IDC_NUID), L"Jos\u00e9 \u20ac");
        ::SetDlgItemTextW(d, IDC_NUID, L"Ren\u00e9");
        ::SendMessageW(::GetDlgItem(d, IDC_OKCMD), BM_CLICK, 0, 0);
    });
    // The box was not touched, so the stored byte must survive. Written back from the shown text,
    // it would have become the two bytes C3 A9.
    EXPECT_EQ(ctx.UrlSettings.durl, "http://h/caf\xe9.gif");
    // A changed text is saved as UTF-8, whatever the encoding of the one it replaces.
    EXPECT_EQ(ctx.UrlSettings.nuid, "Ren\xc3\xa9");
}

// The tooltip of the status label, found among the dialog's owned windows.
std::wstring statusTooltip(HWND dialog) {
    // Carries the dialog into the callback and the tooltip window out of it, since the callback
    // captures nothing and gets a single LPARAM.
    struct Search {
        HWND dialog;
        HWND tip = nullptr;
    } search{dialog};
    ::EnumThreadWindows(
        ::GetWindowThreadProcessId(dialog, nullptr),
        [](HWND w, LPARAM l) -> BOOL {
            auto* s = reinterpret_cast<Search*>(l);
            wchar_t name[64] = {};
            ::GetClassNameW(w, name, 64);
            // A tooltip is a top-level window with an owner, not a child of the dialog, so it is
            // found among the thread's windows.
            if (::GetWindow(w, GW_OWNER) == s->dialog && std::wstring(name) == TOOLTIPS_CLASSW) {
                s->tip = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    // A text that equals no status of the tests, so the failed comparison names the cause.
    if (search.tip == nullptr)
        return L"<no tooltip>";
    // Shared by all calls; the return copies the text into a string of its own.
    static wchar_t text[8192];
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = dialog;
    // The control finds a tool by its window and id together. The label's handle serves as the id,
    // so the dialog must have registered the tooltip the same way.
    tool.uId = reinterpret_cast<UINT_PTR>(::GetDlgItem(dialog, IDC_LATESTSTATUS));
    tool.lpszText = text;
    // Clears what an earlier call left, so that a tool which is not found cannot pass with an old
    // text.
    text[0] = 0;
    ::SendMessageW(search.tip, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
    return text;
}

// A status naming a long address must not make the dialog larger than the
// screen: it shows its start and its end, and its whole text as the tooltip.
TEST_F(Win32SatUrlDialogFixture, ALongStatusIsShortenedWithItsWholeTextAsTheTooltip) {
    const std::string longAddress =
        "https://pictures.example/" + std::string(600, 'x') + "/end.jpg";
    // The other hard shape: 120 short words, 866 characters in all, which could wrap into many
    // lines, where the address is one long run without a space.
    const std::string manyWords = [] {
        std::string s = "Rretrieve error-";
        for (int i = 0; i < 120; ++i) s += " word" + std::to_string(i);
        return s;
    }();
    for (const std::string& status :
         {"Rretrieve error- Host not found: " + longAddress, manyWords}) {
        SCOPED_TRACE(status.substr(0, 40));
        ctx.statusText = status;
        run([&status](HWND d) {
            const std::wstring shown = itemText(d, IDC_LATESTSTATUS);
            // rfind from position 0 tests the start of the text. In the second status the space
            // comes from the first word, " word0", so both begin the same way.
            EXPECT_EQ(shown.rfind(L"Rretrieve error- ", 0), 0u) << skv::utf8FromWide(shown);
            // Both statuses are plain ASCII, so the count of wide units and the count of bytes can
            // be compared.
            EXPECT_LT(shown.size(), status.size());
            EXPECT_NE(shown.find(L'\u2026'), std::wstring::npos);
            // The last seven characters are "end.jpg" for the address and "word119" for the words.
            const std::wstring end = skv::wideFromUtf8(status.substr(status.size() - 7));
            EXPECT_EQ(shown.substr(shown.size() - end.size()), end) << skv::utf8FromWide(shown);
            EXPECT_EQ(skv::utf8FromWide(statusTooltip(d)), status);
            RECT frame{};
            RECT work{};
            ::GetWindowRect(d, &frame);
            ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
            EXPECT_LE(frame.right - frame.left, work.right - work.left);
            EXPECT_LE(frame.bottom - frame.top, work.bottom - work.top);
        });
    }
}

TEST(Win32SatUrlDialog, ControlCharactersAreTheC0AndC1Ranges) {
    // Tests the edges of the ranges: 0x01, 0x1F, 0x7F, 0x80 and 0x9F go, while their neighbours,
    // the space 0x20 and the no-break space 0xA0, stay.
    EXPECT_EQ(skv::Win32SatUrlDialog::withoutControls(L"a\x01\x1f \x7f\x80\x9f\xa0z"), L"a \xa0z");
}

}  // namespace
