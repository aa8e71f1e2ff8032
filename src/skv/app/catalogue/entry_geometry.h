#pragma once
// Reading the optional "sizes" and "geostationary" members of one catalogue
// entry (the format is described in picture_catalogue.h). Each reader fills
// the entry, or answers what is wrong as the end of a sentence ("its sizes
// ...") for the catalogue's warning.

#include <optional>
#include <string>

#include "skv/app/catalogue/json_reader.h"
#include "skv/app/catalogue/picture_catalogue.h"

namespace skv {

// Needs the entry's addresses and its own size already read.
std::optional<std::string> readEntrySizes(const json::Value& entry, CatalogueEntry& out);

std::optional<std::string> readEntryProjection(const json::Value& entry, CatalogueEntry& out);

}  // namespace skv
