#pragma once
// Which catalogue entry a new installation starts with: among the wide views
// (fit for a whole screen) the one whose region holds the home and covers
// the least ground, so that a regional view wins over a full disk; when no
// region holds the home, the wide view whose region lies nearest to it.

#include <string>
#include <vector>

#include "skv/app/catalogue/picture_catalogue.h"
#include "skv/core/context.h"

namespace skv {

// nullptr when the catalogue has no wide view at all.
const CatalogueEntry* chooseCatalogueEntry(const std::vector<CatalogueEntry>& entries,
                                           double latitude, double longitude);

// The picture addresses of a new installation at this home, from the
// catalogue of the application folder; `fallback` (the build's default
// addresses) when the catalogue cannot be read or offers nothing, and warn
// says so.
UrlSettingsRecord newInstallationUrlSettings(const std::string& appPath, double latitude,
                                             double longitude, const UrlSettingsRecord& fallback,
                                             const CatalogueWarning& warn);

}  // namespace skv
