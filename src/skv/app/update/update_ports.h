#pragma once
// Interfaces the update cycle uses for the picture files, the desktop
// wallpaper and the picture-address dialog. Each has a real adapter in the
// platform or desktop layer and a fake in the tests.

#include <string>

#include "skv/core/context.h"

namespace skv {

// Result of one picture or wallpaper step: success, or a failure with a
// sentence that says what went wrong.
struct StepOutcome {
    bool ok = true;
    std::string reason;
    // The user has already been told of this failure; nothing more is said.
    bool told = false;

    static StepOutcome success() { return {}; }
    static StepOutcome failure(std::string why) { return {false, std::move(why)}; }
};

// The picture services of one update: the PNG step, the loader that holds one
// decoded picture between decoding and writing, and the bitmap writer.
class PictureConverter {
  public:
    virtual ~PictureConverter() = default;
    // Makes the PNG download at pngPath readable by load() at gifPath, with
    // every colour kept. Fails when pngPath does not hold a picture.
    virtual StepOutcome convertPng(const std::string& pngPath, const std::string& gifPath) = 0;
    // Decodes the file by its content (GIF, JPEG, Windows bitmap or PNG,
    // whatever its name says) and holds the picture.
    virtual StepOutcome load(const std::string& path) = 0;
    // Writes the held picture as a Windows bitmap file.
    virtual StepOutcome writeBitmap(const std::string& bmpPath) = 0;
    // Drops the held picture.
    virtual void release() = 0;
};

// Makes a bitmap file the desktop wallpaper. On failure the previous wallpaper
// stays.
class WallpaperSetter {
  public:
    virtual ~WallpaperSetter() = default;
    virtual StepOutcome setWallpaper(const std::string& bmpPath) = 0;
};

// What the picture-address dialog shows and what its two buttons do. The
// dialog calls ok() or cancel() at the moment the button is pressed.
class SatUrlForm {
  public:
    explicit SatUrlForm(SkvContext& ctx) : ctx_(ctx) {}

    // The values the six text boxes start with.
    const UrlSettingsRecord& values() const { return ctx_.UrlSettings; }
    // The text of the status label.
    const std::string& lateststatus() const { return ctx_.statusText; }

    // Takes the six texts exactly as typed and asks for an update.
    void ok(const UrlSettingsRecord& typed) {
        ctx_.UrlSettings = typed;
        ctx_.updatePending = rt::kTrue;
    }
    // Withdraws any pending update; the addresses stay as they were.
    void cancel() { ctx_.updatePending = rt::kFalse; }

  private:
    SkvContext& ctx_;
};

// Shows the picture-address dialog modally; returns once it has closed.
// Closing it other than with its buttons counts as Cancel.
class SatUrlDialog {
  public:
    virtual ~SatUrlDialog() = default;
    virtual void showModal(SatUrlForm& form) = 0;
};

}  // namespace skv
