#pragma once
// Completion over the places a home can be: the cities and counties of the
// places database and the zip codes of the zip database. Each place has the
// label the user sees ("Portland, OR", "Multnomah County, OR", "97201") and
// the three preference values that name it (hname, hstate, htype).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace skv {

struct PlaceChoice {
    std::string label;
    std::string hname;
    std::string hstate;
    std::string htype;  // "T" city, "C" county, "Z" zip code
    float latitude = 0;
    float longitude = 0;
};

class PlaceIndex {
  public:
    void add(PlaceChoice place);
    // Sorts what was added; call once after the last add.
    void finish();
    std::size_t size() const { return places_.size(); }

    // Up to `max` places whose label starts with the typed text (without
    // regard to case or surrounding blanks), in the order of their labels.
    std::vector<const PlaceChoice*> complete(std::string_view typed, std::size_t max) const;
    // The place with exactly this label (without regard to case), or nullptr.
    const PlaceChoice* find(std::string_view label) const;
    // The city nearest to a position (to tell where a zip code is), or
    // nullptr when none lies within kNearCityKm: a military post office's
    // zip code abroad has no city here.
    const PlaceChoice* nearestCity(float latitude, float longitude) const;
    static constexpr double kNearCityKm = 40;
    // The label a completion list shows: a zip code with the city it lies in
    // or next to, "97201 (Portland, OR)"; other places as they are.
    std::string displayLabel(const PlaceChoice& place) const;

  private:
    struct Key {
        std::string folded;  // lower-case label
        std::size_t place;
    };
    std::vector<PlaceChoice> places_;
    std::vector<Key> keys_;
    std::vector<std::size_t> cities_;
};

// The lower-case form used for matching (ASCII letters only).
std::string foldForMatching(std::string_view text);

}  // namespace skv
