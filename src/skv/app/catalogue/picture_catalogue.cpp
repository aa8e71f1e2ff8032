#include "picture_catalogue.h"

#include <cmath>
#include <set>

#include "files/bounded_read.h"
#include "runtime/outcome.h"
#include "skv/app/catalogue/entry_geometry.h"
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

rt::Result<std::string> text(const json::Value& entry, const char* key) {
    const json::Value* v = entry.member(key);
    const std::string* s = v ? v->asString() : nullptr;
    if (!s)
        return rt::Failure{std::string("it has no text \"") + key + "\""};
    return *s;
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

// One entry of the file, or what is wrong with it.
rt::Result<CatalogueEntry> readEntry(const json::Value& v) {
    if (!v.asObject())
        return rt::Failure{"it is not an object"};
    CatalogueEntry e;
    const rt::Result<std::string> id = text(v, "id");
    if (!id.ok())
        return rt::Failure{id.why()};
    e.id = id.value();
    if (e.id.empty() || !plainText(e.id))
        return rt::Failure{"its id is empty, too long or holds control characters"};
    const rt::Result<std::string> name = text(v, "name");
    if (!name.ok())
        return rt::Failure{name.why()};
    const rt::Result<std::string> credit = text(v, "credit");
    if (!credit.ok())
        return rt::Failure{credit.why()};
    if (!plainText(*name) || !plainText(*credit) || credit->empty())
        return rt::Failure{
            "its name or credit line is missing, too long or holds control characters"};
    e.name = name->empty() ? e.id : *name;
    e.credit = *credit;

    const json::Value* day = v.member("day");
    const json::Value* night = v.member("night");
    if (!day || !night || !day->asString() || !night->asString())
        return rt::Failure{"it lacks its day or night address"};
    e.dayUrl = *day->asString();
    e.nightUrl = *night->asString();
    for (const auto& [address, label] :
         {std::pair{&e.dayUrl, "its day address"}, std::pair{&e.nightUrl, "its night address"}}) {
        const rt::Outcome checked = checkPictureAddress(*address, label);
        if (!checked.ok()) {
            std::string why = checked.why();
            why.pop_back();  // the full stop: the sentence goes on
            return rt::Failure{why};
        }
    }

    const json::Value* region = v.member("region");
    if (!region || !number(*region, "south", -90, 90, e.region.south) ||
        !number(*region, "north", -90, 90, e.region.north) ||
        !number(*region, "west", -180, 180, e.region.west) ||
        !number(*region, "east", -180, 180, e.region.east) || e.region.south >= e.region.north ||
        e.region.west == e.region.east)
        return rt::Failure{"its region is not a box of latitudes and longitudes in degrees"};
    if (!wholeNumber(v, "width", 1, 100000, e.width) ||
        !wholeNumber(v, "height", 1, 100000, e.height))
        return rt::Failure{"its picture size is not given in whole pixels"};
    if (v.member("refreshMinutes") && !wholeNumber(v, "refreshMinutes", 0, 10080, e.refreshMinutes))
        return rt::Failure{"its refreshMinutes is not a whole number of minutes up to a week"};
    if (const json::Value* wide = v.member("wideView")) {
        if (!wide->asBool())
            return rt::Failure{"its wideView is not true or false"};
        e.wideView = *wide->asBool();
    }
    if (const std::optional<std::string> problem = readEntrySizes(v, e))
        return rt::Failure{*problem};
    if (const std::optional<std::string> problem = readEntryProjection(v, e))
        return rt::Failure{*problem};
    return e;
}

}  // namespace

std::vector<CatalogueEntry> parseCatalogue(const std::string& text, const std::string& source,
                                           const CatalogueWarning& warn) {
    std::vector<CatalogueEntry> entries;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        warn("The picture catalogue " + source + " is empty; it is ignored.");
        return entries;
    }
    const rt::Result<json::Value> parsed = json::parse(text);
    if (!parsed.ok()) {
        warn("The picture catalogue " + source + " is not valid JSON (" + parsed.why() +
             "); it is ignored.");
        return entries;
    }
    const json::Value* list = parsed->member("entries");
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
        rt::Result<CatalogueEntry> read = readEntry(item);
        if (!read.ok()) {
            warn("Entry " + std::to_string(number) + " of the picture catalogue " + source +
                 " is ignored: " + read.why() + ".");
            continue;
        }
        CatalogueEntry e = std::move(read).value();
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
