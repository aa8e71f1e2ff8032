#pragma once
// The catalogue of public weather-satellite pictures, database/catalogue.json
// in the application folder: a data file that can be replaced without a
// rebuild. The file is outside input: it is read with a size bound, and a
// missing, empty or malformed file, or an entry that is not usable, is
// explained in a sentence and left out.
//
// An entry may say which sizes its source offers and how its addresses name
// the size ("sizes"), and, for a geostationary picture, its projection and
// its extent in scan angles ("geostationary"):
//
//   "sizes": {"in": "path", "offered": ["625x375", "1250x750", "2500x1500"]}
//       the day and night addresses hold the entry's own "<width>x<height>"
//       once in their path; another offered size takes its place;
//   "sizes": {"in": "wms", "largest": "4096x4096"}
//       WMS WIDTH= and HEIGHT= parameters name the entry's size; any size up
//       to the largest may be asked for;
//   "geostationary": {"longitude": -75.2, "height": 35786023,
//       "semiMajor": 6378137, "semiMinor": 6356752.31414, "sweep": "x",
//       "extent": [xWest, yNorth, xEast, ySouth]}   (radians, y north)

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "skv/view/geos_projection.h"

namespace skv {

inline constexpr std::size_t kMaxCatalogueBytes = 1024 * 1024;
inline constexpr std::size_t kMaxCatalogueEntries = 500;
inline constexpr std::size_t kMaxOfferedSizes = 16;
inline constexpr int kMaxPictureSide = 100000;

struct PictureSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// How an entry's addresses name the size of the picture.
enum class SizeNaming {
    Fixed,        // one size only
    PathSegment,  // "<width>x<height>" in the path, one of the offered sizes
    WmsQuery,     // WMS WIDTH= and HEIGHT=, any size up to the largest
};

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
    SizeNaming sizeNaming = SizeNaming::Fixed;
    // Fixed: the entry's own size; PathSegment: the offered sizes, smallest
    // first; WmsQuery: the entry's own size and the largest one allowed.
    std::vector<PictureSize> sizes;
    // For a geostationary picture: how the satellite sees the Earth and the
    // scan angles of the picture's outer edges (width and height: the
    // entry's own size).
    std::optional<view::GeosProjection> projection;
    view::PictureExtent extent;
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
