#pragma once
// Which size of a catalogue picture to fetch for the user's monitors: the
// smallest size the source offers that covers the largest monitor, that is
// one that is not enlarged when fitted to it with its proportions kept (the
// wallpaper is fitted so); the largest offered size when none does. A WMS
// source may be asked for any size: it gets the entry's proportions at just
// that size, within its largest.
//
// Monitors are in physical pixels (the desktop's scale factor applied); when
// the desktop cannot tell its monitors apart the whole screen is one.

#include <string>
#include <vector>

#include "skv/app/catalogue/picture_catalogue.h"
#include "skv/app/catalogue/sized_address.h"

namespace skv::view {

struct Monitor {
    int width = 0;
    int height = 0;
    friend bool operator==(const Monitor&, const Monitor&) = default;
};

// The size for the monitors; the entry's own size when there is none.
PictureSize sizeForMonitors(const std::vector<Monitor>& monitors, const CatalogueEntry& entry);

// The smallest size worth fetching on a metered connection: the smallest
// offered one; for a WMS source the size for the monitors, at most its own.
PictureSize smallestSize(const std::vector<Monitor>& monitors, const CatalogueEntry& entry);

// The matched catalogue address asking for `size`.
std::string addressFor(const CatalogueAddress& match, PictureSize size);

}  // namespace skv::view
