#include "skv/app/catalogue/entry_geometry.h"

#include <algorithm>
#include <cstdint>

#include "skv/app/catalogue/sized_address.h"

namespace skv {
namespace {

// "<width>x<height>", each side a whole number from 1 to kMaxPictureSide.
std::optional<PictureSize> sizeOf(const json::Value* v) {
    const std::string* s = v ? v->asString() : nullptr;
    if (!s || s->size() > 13)
        return std::nullopt;
    const std::size_t x = s->find('x');
    if (x == std::string::npos)
        return std::nullopt;
    const auto side = [](std::string_view digits) -> int {
        if (digits.empty() || digits.size() > 6 || digits.front() == '0')
            return 0;
        int n = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return 0;
            n = n * 10 + (c - '0');
        }
        return n <= kMaxPictureSide ? n : 0;
    };
    const std::string_view text(*s);
    const int width = side(text.substr(0, x));
    const int height = side(text.substr(x + 1));
    if (width == 0 || height == 0)
        return std::nullopt;
    return PictureSize{width, height};
}

std::string sizeText(PictureSize size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::int64_t area(PictureSize s) {
    return std::int64_t{s.width} * s.height;
}

std::optional<std::string> readPathSizes(const json::Value& sizes, CatalogueEntry& out) {
    const PictureSize own{out.width, out.height};
    const json::Value* offered = sizes.member("offered");
    const json::Array* list = offered ? offered->asArray() : nullptr;
    if (!list || list->empty() || list->size() > kMaxOfferedSizes)
        return "its offered sizes are not a list of 1 to " + std::to_string(kMaxOfferedSizes) +
               " sizes";
    std::vector<PictureSize> read;
    for (const json::Value& item : *list) {
        const std::optional<PictureSize> size = sizeOf(&item);
        if (!size)
            return std::string(
                "one of its offered sizes is not \"<width>x<height>\" in whole pixels");
        if (std::find(read.begin(), read.end(), *size) == read.end())
            read.push_back(*size);
    }
    if (std::find(read.begin(), read.end(), own) == read.end())
        return "its offered sizes leave out its own size " + sizeText(own);
    std::stable_sort(read.begin(), read.end(),
                     [](PictureSize a, PictureSize b) { return area(a) < area(b); });
    for (const auto& [address, label] :
         {std::pair{&out.dayUrl, "day"}, std::pair{&out.nightUrl, "night"}}) {
        if (!sizeSegmentAt(*address, own))
            return std::string("its ") + label + " address does not name its size " +
                   sizeText(own) + " exactly once in its path";
    }
    out.sizeNaming = SizeNaming::PathSegment;
    out.sizes = std::move(read);
    return std::nullopt;
}

std::optional<std::string> readWmsSizes(const json::Value& sizes, CatalogueEntry& out) {
    const PictureSize own{out.width, out.height};
    const std::optional<PictureSize> largest = sizeOf(sizes.member("largest"));
    if (!largest)
        return std::string("its largest size is not \"<width>x<height>\" in whole pixels");
    if (largest->width < own.width || largest->height < own.height)
        return "its largest size is smaller than its own size " + sizeText(own);
    for (const auto& [address, label] :
         {std::pair{&out.dayUrl, "day"}, std::pair{&out.nightUrl, "night"}}) {
        if (wmsSizeOf(*address) != own)
            return std::string("its ") + label +
                   " address does not ask for WIDTH=" + std::to_string(own.width) +
                   " and HEIGHT=" + std::to_string(own.height) + " once each";
    }
    out.sizeNaming = SizeNaming::WmsQuery;
    out.sizes = {own, *largest};
    return std::nullopt;
}

bool number(const json::Value& object, const char* key, double low, double high, double& out) {
    const json::Value* v = object.member(key);
    const double* d = v ? v->asNumber() : nullptr;
    if (!d || !(*d >= low && *d <= high))
        return false;
    out = *d;
    return true;
}

}  // namespace

std::optional<std::string> readEntrySizes(const json::Value& entry, CatalogueEntry& out) {
    out.sizeNaming = SizeNaming::Fixed;
    out.sizes = {PictureSize{out.width, out.height}};
    const json::Value* sizes = entry.member("sizes");
    if (!sizes)
        return std::nullopt;
    const json::Value* in = sizes->member("in");
    const std::string* naming = in ? in->asString() : nullptr;
    if (naming && *naming == "path")
        return readPathSizes(*sizes, out);
    if (naming && *naming == "wms")
        return readWmsSizes(*sizes, out);
    return std::string("its sizes say neither \"in\": \"path\" nor \"in\": \"wms\"");
}

std::optional<std::string> readEntryProjection(const json::Value& entry, CatalogueEntry& out) {
    const json::Value* geos = entry.member("geostationary");
    if (!geos)
        return std::nullopt;
    const std::string problem =
        "its geostationary description is not a satellite longitude, a height, the two "
        "semi-axes of the Earth, a sweep \"x\" or \"y\" and an extent of four scan angles from "
        "west to east and north to south";
    view::GeosProjection p;
    if (!number(*geos, "longitude", -180, 180, p.satelliteLongitudeDeg) ||
        !number(*geos, "height", 1e7, 1e8, p.perspectiveHeightM) ||
        !number(*geos, "semiMajor", 6.3e6, 6.4e6, p.semiMajorM) ||
        !number(*geos, "semiMinor", 6.3e6, p.semiMajorM, p.semiMinorM))
        return problem;
    const json::Value* sweep = geos->member("sweep");
    const std::string* axis = sweep ? sweep->asString() : nullptr;
    if (!axis || (*axis != "x" && *axis != "y"))
        return problem;
    p.sweep = *axis == "x" ? view::GeosProjection::Sweep::X : view::GeosProjection::Sweep::Y;
    const json::Value* extent = geos->member("extent");
    const json::Array* edges = extent ? extent->asArray() : nullptr;
    if (!edges || edges->size() != 4)
        return problem;
    double e[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        const double* d = (*edges)[i].asNumber();
        // The Earth fills about 0.15 rad either way of the satellite's nadir.
        if (!d || !(*d >= -0.5 && *d <= 0.5))
            return problem;
        e[i] = *d;
    }
    if (!(e[0] < e[2]) || !(e[1] > e[3]))
        return problem;
    out.projection = p;
    out.extent = {e[0], e[1], e[2], e[3], out.width, out.height};
    return std::nullopt;
}

}  // namespace skv
