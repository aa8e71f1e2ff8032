// skv.exe ("Skyvane") on Windows: keeps the desktop wallpaper showing a
// current weather-satellite picture, from the notification area. A GUI
// program without a window of its own: the Win32 shell's hidden window runs
// the program object on the Windows adapters. Limits against what a picture
// server sends are read once from %LOCALAPPDATA%\Skyvane\limits.conf (the
// format of the Linux limits file). --update-now (given by Skyvane Settings
// after Apply) runs the first update at once; other arguments are ignored.

#include <windows.h>
// windows.h first: the shell's header needs its types.
#include <shellapi.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "runtime/diagnostics.h"
#include "runtime/stderr_diagnostics.h"
#include "skv/app/limits_file.h"
#include "skv/platform/common/http/transfer_limits.h"
#include "skv/platform/windows/http/winhttp_component.h"
#include "skv/platform/windows/lookup/windows_host_lookup.h"
#include "skv/platform/windows/picture/wic_picture_converter.h"
#include "skv/platform/windows/wide_text.h"
#include "skv/platform/windows/win32/win32_event_pump.h"
#include "skv/platform/windows/windows_app_folder.h"
#include "skv/windows/win32_tray_window.h"

namespace {

bool asksForUpdateNow() {
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    bool asked = false;
    for (int i = 1; args != nullptr && i < count; ++i) {
        if (std::wstring(args[i]) == L"--update-now")
            asked = true;
    }
    ::LocalFree(args);
    return asked;
}

skv::ProgramLimits readUserLimits() {
    const std::filesystem::path data = skv::localAppDataFolder();
    if (data.empty())
        return {};
    return skv::readLimitsFile(skv::utf8FromPath(data / L"Skyvane" / L"limits.conf"));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    static rt::StderrDiagnostics diagnostics;
    rt::installDiagnostics(&diagnostics);
    const skv::ProgramLimits limits = readUserLimits();

    // Win32EventPump holds no state: this one and the adapters' pump the
    // same window thread.
    skv::Win32EventPump pump;
    skv::WinHttpComponent http(pump);
    skv::TransferLimits transfer;
    transfer.maxSeconds = static_cast<long>(limits.maxTransferSeconds);
    transfer.maxBodyBytes = static_cast<std::int64_t>(limits.maxDownloadBytes());
    http.setLimits(transfer);
    skv::WindowsHostLookup lookup;
    skv::WicPictureConverter pictures(limits.maxPicturePixels(), &pump);
    // A decode gets as long as a download may take.
    pictures.setDecodeTime(std::chrono::seconds(limits.maxTransferSeconds));

    skv::Win32TrayWindow skvfrm({http, lookup, pictures});
    skv::SkvProgram& program = skvfrm.program();
    if (asksForUpdateNow())
        program.updateAtStart();
    switch (program.start()) {
        case skv::SkvProgram::StartOutcome::Running:
            return skvfrm.run();
        case skv::SkvProgram::StartOutcome::Ended:
            return 0;
        case skv::SkvProgram::StartOutcome::AlreadyRunning:
            break;
    }
    return 1;
}
