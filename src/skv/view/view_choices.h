#pragma once
// How the user wants the picture shown and fetched, read once at start-up
// from an optional file of "name = value" lines beside limits.conf
// ($XDG_CONFIG_HOME/skyvane/view.conf). Blank lines and lines starting with
// '#' are ignored; an unknown name or unusable value is named and its
// default kept.
//
//   view = whole        # whole: the whole picture; home: a view around the home
//   span_km = 1500      # how far the view around the home reaches, 100 to 20000
//   caption = on        # on: a caption on the view; off: none
//   metered = careful   # careful: small pictures, at most one an hour on a
//                       # metered connection; normal: as on any other
//
// Pure text handling: the file is read through the bounded file layer.

#include <string>
#include <string_view>
#include <vector>

namespace skv::view {

enum class ViewMode { Whole, Home };
enum class MeteredMode { Careful, Normal };

inline constexpr int kDefaultSpanKm = 1500;
inline constexpr int kLeastSpanKm = 100;
// Half the Earth's circumference: no picture shows more around one place.
inline constexpr int kGreatestSpanKm = 20000;

struct ViewChoices {
    ViewMode view = ViewMode::Whole;
    int spanKm = kDefaultSpanKm;
    bool caption = true;
    MeteredMode metered = MeteredMode::Careful;
    friend bool operator==(const ViewChoices&, const ViewChoices&) = default;
};

// The choices the text makes; everything it does not set keeps its default.
// Each unknown name or unusable value adds a sentence to `complaints`.
ViewChoices parseViewChoices(std::string_view text, std::vector<std::string>& complaints);

// The file's path from the environment's values (either may be null); empty
// when neither folder is known.
std::string viewChoicesPath(const char* xdgConfigHome, const char* home);

// Reads the file at path; a missing file gives the defaults silently, every
// complaint goes to stderr. Anything but a regular file, and an unreadable
// or oversized (64 KiB) file, give all the defaults with a sentence.
ViewChoices readViewChoicesFile(const std::string& path);

}  // namespace skv::view
