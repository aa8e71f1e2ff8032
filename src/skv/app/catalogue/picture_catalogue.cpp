#include "picture_catalogue.h"

#include <cmath>
#include <set>

#include "files/bounded_read.h"
#include "skv/app/catalogue/json_reader.h"
#include "skv/app/catalogue/picture_address.h"

namespace skv {

bool RegionBox::contains(double latitude, double longitude) const {
    if (latitude < south || latitude > north)
        return false;
    if (west <= east)
        return longitude >= west && longitude < east;
    return longitude >= west || longitude < east;
}

double RegionBox::widthDegrees() const {
    return west <= east ? east - west : east - west + 360.0;
}

namespace {

// Entries come from a file anyone may have edited: only short plain texts.
constexpr std::size_t kMaxTextLength = 200;

const std::string* text(const json::Value& entry, const char* key, std::string& why) {
    const json::Value* v = entry.member(key);
    const std::string* s = v ? v->asString() : nullptr;
    if (!s) {
        why = std::string("it has no text \"") + key + "\"";
        return nullptr;
    }
    return s;
}

bool plainText(const std::string& s) {
    if (s.size() > kMaxTextLength)
        return false;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

bool number(const json::Value& object, const char* key, double low, double high, double& out) {
    const json::Value* v = object.member(key);
    const double* d = v ? v->asNumber() : nullptr;
    if (!d || *d < low || *d > high)
        return false;
    out = *d;
    return true;
}

bool wholeNumber(const json::Value& object, const char* key, int low, int high, int& out) {
    double d = 0;
    if (!number(object, key, low, high, d) || d != std::floor(d))
        return false;
    out = static_cast<int>(d);
    return true;
}

// Fills `e` from one entry of the file; `why` says what is wrong otherwise.
bool readEntry(const json::Value& v, CatalogueEntry& e, std::string& why) {
    if (!v.asObject()) {
        why = "it is not an object";
        return false;
    }
    const std::string* id = text(v, "id", why);
    if (!id)
        return false;
    e.id = *id;
    if (e.id.empty() || !plainText(e.id)) {
        why = "its id is empty, too long or holds control characters";
        return false;
    }
    const std::string* name = text(v, "name", why);
    const std::string* credit = name ? text(v, "credit", why) : nullptr;
    if (!credit)
        return false;
    if (!plainText(*name) || !plainText(*credit) || credit->empty()) {
        why = "its name or credit line is missing, too long or holds control characters";
        return false;
    }
    e.name = name->empty() ? e.id : *name;
    e.credit = *credit;

    const json::Value* day = v.member("day");
    const json::Value* night = v.member("night");
    if (!day || !night || !day->asString() || !night->asString()) {
        why = "it lacks its day or night address";
        return false;
    }
    e.dayUrl = *day->asString();
    e.nightUrl = *night->asString();
    for (const auto& [address, label] :
         {std::pair{&e.dayUrl, "its day address"}, std::pair{&e.nightUrl, "its night address"}}) {
        std::string problem = pictureAddressProblem(*address, label);
        if (!problem.empty()) {
            problem.pop_back();  // the full stop: the sentence goes on
            why = problem;
            return false;
        }
    }

    const json::Value* region = v.member("region");
    if (!region || !number(*region, "south", -90, 90, e.region.south) ||
        !number(*region, "north", -90, 90, e.region.north) ||
        !number(*region, "west", -180, 180, e.region.west) ||
        !number(*region, "east", -180, 180, e.region.east) || e.region.south >= e.region.north ||
        e.region.west == e.region.east) {
        why = "its region is not a box of latitudes and longitudes in degrees";
        return false;
    }
    if (!wholeNumber(v, "width", 1, 100000, e.width) ||
        !wholeNumber(v, "height", 1, 100000, e.height)) {
        why = "its picture size is not given in whole pixels";
        return false;
    }
    if (v.member("refreshMinutes") &&
        !wholeNumber(v, "refreshMinutes", 0, 10080, e.refreshMinutes)) {
        why = "its refreshMinutes is not a whole number of minutes up to a week";
        return false;
    }
    if (const json::Value* wide = v.member("wideView")) {
        if (!wide->asBool()) {
            why = "its wideView is not true or false";
            return false;
        }
        e.wideView = *wide->asBool();
    }
    return true;
}

}  // namespace

std::vector<CatalogueEntry> parseCatalogue(const std::string& text, const std::string& source,
                                           const CatalogueWarning& warn) {
    std::vector<CatalogueEntry> entries;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        warn("The picture catalogue " + source + " is empty; it is ignored.");
        return entries;
    }
    const json::ParseResult parsed = json::parse(text);
    if (!parsed.value) {
        warn("The picture catalogue " + source + " is not valid JSON (" + parsed.error +
             "); it is ignored.");
        return entries;
    }
    const json::Value* list = parsed.value->member("entries");
    if (!list || !list->asArray()) {
        warn("The picture catalogue " + source + " has no list \"entries\"; it is ignored.");
        return entries;
    }
    std::set<std::string> ids;
    std::size_t number = 0;
    for (const json::Value& item : *list->asArray()) {
        ++number;
        if (entries.size() == kMaxCatalogueEntries) {
            warn("The picture catalogue " + source + " holds more than " +
                 std::to_string(kMaxCatalogueEntries) + " entries; the rest are ignored.");
            break;
        }
        CatalogueEntry e;
        std::string why;
        if (!readEntry(item, e, why)) {
            warn("Entry " + std::to_string(number) + " of the picture catalogue " + source +
                 " is ignored: " + why + ".");
            continue;
        }
        if (!ids.insert(e.id).second) {
            warn("Entry " + std::to_string(number) + " of the picture catalogue " + source +
                 " is ignored: the id \"" + e.id + "\" is used twice.");
            continue;
        }
        entries.push_back(std::move(e));
    }
    if (entries.empty() && number > 0)
        warn("The picture catalogue " + source + " has no usable entry.");
    return entries;
}

std::vector<CatalogueEntry> readCatalogueFile(const std::string& path,
                                              const CatalogueWarning& warn) {
    const files::BoundedRead read = files::readFileAtMost(path, kMaxCatalogueBytes + 1);
    if (read.status == files::ReadStatus::Missing || read.status == files::ReadStatus::OpenFailed) {
        warn("The picture catalogue " + path + " cannot be opened (" + read.error.message() + ").");
        return {};
    }
    if (read.status != files::ReadStatus::Read) {
        warn("The picture catalogue " + path + " cannot be read (" + read.error.message() + ").");
        return {};
    }
    const std::string& bytes = read.bytes;
    if (bytes.size() > kMaxCatalogueBytes) {
        warn("The picture catalogue " + path + " is larger than " +
             std::to_string(kMaxCatalogueBytes / 1024) + " KiB; it is ignored.");
        return {};
    }
    return parseCatalogue(bytes, path, warn);
}

std::string cataloguePath(const std::string& appPath) {
    return appPath + "/database/catalogue.json";
}

}  // namespace skv
