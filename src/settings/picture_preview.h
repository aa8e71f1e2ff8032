#pragma once
// Fetching one picture for the settings window, through the same HTTP
// component and fetch routine skv uses, with the proxy values of the form:
// the "Test" button's outcome in skv's words, and the preview with the
// picture's size and age. The working folder is the window's own, so skv's
// message log and working pictures are never touched.

#include <QImage>
#include <cstdint>
#include <string>

#include "skv/core/context.h"
#include "skv/core/ports.h"

namespace skv {

inline constexpr std::int64_t kMaxPreviewPixels = 100'000'000;

struct FetchOutcome {
    bool ok = false;
    std::string statusText;  // "Skyvane status - OK" or the retrieve error, as skv shows it
    std::string file;        // where the body landed
    std::string lastModified;
    std::string contentType;
    std::int32_t failure = 0;        // the fetch's failure number, 0 when none was raised
    std::string failureDescription;  // its description, control characters blanked
};

struct PreviewOutcome {
    bool shown = false;
    QImage picture;    // scaled to fit the preview area
    std::string line;  // "2500 x 1500 pixels, taken 12 minutes ago", or why nothing is shown
    bool stale = false;
    std::string lastModified;  // the server's date line, for the view's caption
};

class PictureFetcher {
  public:
    PictureFetcher(EventPump& pump, Dialogs& dialogs, const Clock& clock, std::string workFolder);

    // Fetches the address with the proxy fields of `prefs` and the server
    // credentials `user` / `password`.
    FetchOutcome fetch(const std::string& address, const UserPrefsRecord& prefs,
                       const std::string& user, const std::string& password);

    // Fetches and decodes for the preview; the file is removed afterwards.
    // `nowUtc` is the clock the age is measured against (seconds since 1970).
    PreviewOutcome preview(const std::string& address, const UserPrefsRecord& prefs,
                           const std::string& user, const std::string& password, int maxWidth,
                           int maxHeight, std::int64_t nowUtc);

  private:
    EventPump& pump_;
    Dialogs& dialogs_;
    const Clock& clock_;
    std::string workFolder_;
};

}  // namespace skv
