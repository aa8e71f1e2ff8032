#pragma once
// The catalogue of public weather-satellite pictures, database/catalogue.json
// in the application folder: a data file that can be replaced without a
// rebuild. The file is outside input: it is read with a size bound, and a
// missing, empty or malformed file, or an entry that is not usable, is
// explained in a sentence and left out.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace skv {

inline constexpr std::size_t kMaxCatalogueBytes = 1024 * 1024;
inline constexpr std::size_t kMaxCatalogueEntries = 500;

// A latitude/longitude box in degrees, north and east positive. The west
// edge belongs to the box, the east edge does not; a box whose west edge
// lies east of its east edge crosses the 180th meridian.
struct RegionBox {
    double south = 0;
    double west = 0;
    double north = 0;
    double east = 0;
    bool contains(double latitude, double longitude) const;
    double widthDegrees() const;
};

struct CatalogueEntry {
    std::string id;
    std::string name;
    RegionBox region;
    std::string dayUrl;
    std::string nightUrl;
    int width = 0;
    int height = 0;
    int refreshMinutes = 0;  // how often the picture changes; 0 when not said
    std::string credit;      // the line the provider asks to be shown
    bool wideView = false;   // fit for a whole screen, may be chosen automatically
};

// Receives each sentence about what was left out and why.
using CatalogueWarning = std::function<void(const std::string&)>;

// The usable entries of a catalogue text; `source` names it in the warnings.
std::vector<CatalogueEntry> parseCatalogue(const std::string& text, const std::string& source,
                                           const CatalogueWarning& warn);

// Reads and parses the file (at most kMaxCatalogueBytes).
std::vector<CatalogueEntry> readCatalogueFile(const std::string& path,
                                              const CatalogueWarning& warn);

// appPath + "/database/catalogue.json".
std::string cataloguePath(const std::string& appPath);

}  // namespace skv
