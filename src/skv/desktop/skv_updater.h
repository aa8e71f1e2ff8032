#pragma once
// Everything one update needs, put together for the main window: the host
// look-up and the HTTP component behind connect and httpget, the picture and
// wallpaper adapters, the address dialog, and the update cycle using them.

#include <QLabel>
#include <memory>

#include "skv/app/limits_file.h"
#include "skv/app/update/update_cycle.h"
#include "skv/core/context.h"
#include "skv/core/message_log.h"
#include "skv/core/ports.h"
#include "skv/desktop/saturl_dialog.h"
#include "skv/platform/http/curl_http_component.h"
#include "skv/platform/lookup/resolver_host_lookup.h"
#include "skv/platform/picture/qt_picture_converter.h"
#include "skv/platform/wallpaper/desktop_wallpaper_setter.h"
#include "skv/platform/wallpaper/posix_command_runner.h"
#include "skv/retrieval/httpget.h"

namespace skv {

struct UpdaterPorts {
    Dialogs& dialogs;
    EventPump& pump;
    const Clock& clock;
    MessageLog& log;
    UpdateTimer& timer1;
    QLabel& lblProgress;
    std::function<void(const std::string& status, const std::string& tooltip)> settraystatus;
    std::function<void()> writeurlfile;
    // Read once at start-up: the pixel limit for the picture adapter, the
    // time and size bounds for the HTTP component.
    ProgramLimits limits;
};

class SkvUpdater {
  public:
    SkvUpdater(SkvContext& ctx, UpdaterPorts ports);

    UpdateCycle& cycle() { return cycle_; }
    // At the end of a run: working pictures older than the wallpaper in use
    // go, so large downloads and bitmaps do not stay behind.
    void removeLeftoverPictures();

  private:
    SkvContext& ctx_;
    UpdaterPorts ports_;
    ResolverHostLookup lookup_;
    CurlHttpComponent http_;
    HttpGet httpget_;
    QtPictureConverter pictures_;
    PosixCommandRunner commands_;
    DesktopWallpaperSetter wallpaper_;
    QtSatUrlDialog saturl_;
    UpdateCycle cycle_;
};

}  // namespace skv
