#include "place_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace skv {

std::string foldForMatching(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

void PlaceIndex::add(PlaceChoice place) {
    places_.push_back(std::move(place));
}

void PlaceIndex::finish() {
    keys_.clear();
    cities_.clear();
    keys_.reserve(places_.size());
    for (std::size_t i = 0; i < places_.size(); ++i) {
        keys_.push_back({foldForMatching(places_[i].label), i});
        if (places_[i].htype == "T")
            cities_.push_back(i);
    }
    std::sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) {
        return a.folded != b.folded ? a.folded < b.folded : a.place < b.place;
    });
}

std::vector<const PlaceChoice*> PlaceIndex::complete(std::string_view typed,
                                                     std::size_t max) const {
    std::vector<const PlaceChoice*> out;
    const std::string prefix = foldForMatching(trimmed(typed));
    if (prefix.empty())
        return out;
    auto it = std::lower_bound(keys_.begin(), keys_.end(), prefix,
                               [](const Key& k, const std::string& p) { return k.folded < p; });
    for (; it != keys_.end() && out.size() < max && it->folded.starts_with(prefix); ++it)
        out.push_back(&places_[it->place]);
    return out;
}

const PlaceChoice* PlaceIndex::find(std::string_view label) const {
    const std::string key = foldForMatching(trimmed(label));
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key,
                               [](const Key& k, const std::string& p) { return k.folded < p; });
    return it != keys_.end() && it->folded == key ? &places_[it->place] : nullptr;
}

const PlaceChoice* PlaceIndex::nearestCity(float latitude, float longitude) const {
    const PlaceChoice* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    const double cosLat = std::cos(latitude * std::numbers::pi / 180.0);
    for (const std::size_t i : cities_) {
        const PlaceChoice& c = places_[i];
        const double dLat = c.latitude - latitude;
        const double dLon = (c.longitude - longitude) * cosLat;
        const double d = dLat * dLat + dLon * dLon;
        if (d < bestDistance) {
            bestDistance = d;
            best = &c;
        }
    }
    // Degrees of latitude are about 111.2 km apart.
    const double limit = kNearCityKm / 111.2;
    return bestDistance <= limit * limit ? best : nullptr;
}

std::string PlaceIndex::displayLabel(const PlaceChoice& place) const {
    if (place.htype != "Z")
        return place.label;
    const PlaceChoice* city = nearestCity(place.latitude, place.longitude);
    return city ? place.label + " (" + city->label + ")" : place.label;
}

}  // namespace skv
