#pragma once
// A catalogue picture's address in another of the sizes its source offers,
// and which catalogue entry an address (in any of those sizes) belongs to.
// An address the user typed matches no entry and is never changed.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "skv/app/catalogue/picture_catalogue.h"

namespace skv {

// Where "<width>x<height>" stands in the path of an address (not in its
// query), between non-digits; nullopt unless it stands there exactly once.
std::optional<std::size_t> sizeSegmentAt(const std::string& address, PictureSize size);

// The size the WMS parameters WIDTH= and HEIGHT= (any letter case) of an
// address ask for; nullopt unless each is there once as a whole number.
std::optional<PictureSize> wmsSizeOf(const std::string& address);

// The address, one of the entry's own two, asking for `size` instead of the
// entry's own size. A Fixed entry's address is returned as it is.
std::string addressInSize(const CatalogueEntry& entry, const std::string& address,
                          PictureSize size);

// The sizes an entry may be asked for: the offered ones, or for a WMS
// source every size up to its largest (`largest` then tells which).
bool offersSize(const CatalogueEntry& entry, PictureSize size);

struct CatalogueAddress {
    const CatalogueEntry* entry = nullptr;
    bool night = false;  // the entry's night address, otherwise its day one
    PictureSize size;    // the size the address asks for
};

// The entry whose day or night address, in one of its offered sizes, is
// exactly `address`; nullopt for any other address.
std::optional<CatalogueAddress> findCatalogueAddress(const std::vector<CatalogueEntry>& entries,
                                                     const std::string& address);

}  // namespace skv
