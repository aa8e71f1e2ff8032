#include "skv/desktop/skv_updater.h"

#include "dbengine/dbengine.h"
#include "skv/platform/off_thread.h"
#include "skv/platform/wallpaper/wallpaper_files.h"
#include "skv/retrieval/connect.h"

namespace skv {

SkvUpdater::SkvUpdater(SkvContext& ctx, UpdaterPorts ports)
    : ctx_(ctx),
      ports_(std::move(ports)),
      http_(ports_.pump),
      httpget_(ctx, {http_, ports_.dialogs, ports_.pump, ports_.clock, ports_.log,
                     [] { dbengine::DBEngine::instance().idle(dbengine::kDbRefreshCache); },
                     [this](const std::string& caption) {
                         ports_.lblProgress.setText(QString::fromStdString(caption));
                     }}),
      pictures_(ports_.limits.maxPicturePixels(), &ports_.pump),
      // Reading and scaling a large bitmap for the root window takes seconds.
      wallpaper_(commands_,
                 [this](const std::string& bmpPath) {
                     return runOffThread(&ports_.pump, [&bmpPath] {
                         return DesktopWallpaperSetter::paintBitmapOnRoot(bmpPath);
                     });
                 }),
      cycle_(
          ctx,
          {ports_.timer1, ports_.dialogs, ports_.clock, ports_.log, pictures_, wallpaper_, saturl_},
          {[this](const std::string& address, rt::Int16 limit) {
               return connect(address, limit, {lookup_, ports_.pump, ports_.clock, ports_.dialogs});
           },
           [this](const std::string& urlfile, const std::string& locfile) {
               httpget_.httpget(urlfile, locfile);
           },
           ports_.settraystatus, ports_.writeurlfile}) {
    wallpaper_.setNotice(
        [this](const std::string& sentence) { ports_.log.createqxmessage("1", sentence); });
    TransferLimits transfer;
    transfer.maxSeconds = static_cast<long>(ports_.limits.maxTransferSeconds);
    transfer.maxBodyBytes = static_cast<std::int64_t>(ports_.limits.maxDownloadBytes());
    http_.setLimits(transfer);
    // A decode gets as long as a download may take.
    pictures_.setDecodeTime(std::chrono::seconds(ports_.limits.maxTransferSeconds));
}

void SkvUpdater::removeLeftoverPictures() {
    skv::removeLeftoverPictures(ctx_.tempPath, wallpaper_.inUse());
}

}  // namespace skv
