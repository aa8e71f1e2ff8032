// A catalogue picture asked for in another size keeps the rest of its
// address; an address matches a catalogue entry only in a size it offers.

#include "skv/app/catalogue/sized_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "skv/app/catalogue/picture_catalogue.h"

namespace {

using skv::PictureSize;

// Wraps one or more comma-separated entry objects in the catalogue's outer JSON and reads them
// with the real parser, so the tests work on entries as the program would get them. A warning from
// the parser fails the calling test.
std::vector<skv::CatalogueEntry> parse(const std::string& entries) {
    std::vector<std::string> warnings;
    auto read = skv::parseCatalogue(R"({"entries":[)" + entries + "]}", "test.json",
                                    [&](const std::string& w) { warnings.push_back(w); });
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    return read;
}

// The size sits in the file name of both addresses and equals width and height. The offered sizes
// are out of order here, which is what gives the sorting test something to prove.
const char kPathEntry[] =
    R"({"id":"conus","name":"C","region":{"south":0,"west":0,"north":1,"east":1},)"
    R"("width":2500,"height":1500,"credit":"C",)"
    R"("day":"https://h.example/G19/CONUS/GEOCOLOR/2500x1500.jpg",)"
    R"("night":"https://h.example/G19/CONUS/13/2500x1500.jpg",)"
    R"("sizes":{"in":"path","offered":["5000x3000","625x375","2500x1500","1250x750"]}})";

// Here the size is carried by query parameters and bounded by a largest size instead of a list.
// The night address spells the names in capitals, puts HEIGHT first and has another parameter
// between the two, so code that assumes one spelling or order fails on it.
const char kWmsEntry[] =
    R"({"id":"wms","name":"W","region":{"south":0,"west":0,"north":1,"east":1},)"
    R"("width":1920,"height":1222,"credit":"C",)"
    R"("day":"https://w.example/wms?request=GetMap&width=1920&height=1222&format=image/jpeg",)"
    R"("night":"https://w.example/wms?request=GetMap&HEIGHT=1222&layers=ir&WIDTH=1920",)"
    R"("sizes":{"in":"wms","largest":"4096x4096"}})";

// Without a "sizes" member the entry exists only in its own 800x600.
const char kFixedEntry[] =
    R"({"id":"fixed","name":"F","region":{"south":0,"west":0,"north":1,"east":1},)"
    R"("width":800,"height":600,"credit":"C","day":"https://f.example/d.jpg",)"
    R"("night":"https://f.example/n.jpg"})";

TEST(SizedAddress, OfferedPathSizesAreKeptSmallestFirst) {
    const auto entries = parse(kPathEntry);
    ASSERT_EQ(entries.size(), 1U);
    // 5000x3000 comes first in the JSON but must end up last. The vectors are compared element by
    // element, so a changed order fails as much as a missing size.
    const std::vector<PictureSize> expected{{625, 375}, {1250, 750}, {2500, 1500}, {5000, 3000}};
    EXPECT_EQ(entries[0].sizes, expected);
    EXPECT_EQ(entries[0].sizeNaming, skv::SizeNaming::PathSegment);
}

TEST(SizedAddress, EachNamingPutsTheSizeWhereTheAddressNamesIt) {
    const auto entries = parse(std::string(kPathEntry) + "," + kWmsEntry + "," + kFixedEntry);
    ASSERT_EQ(entries.size(), 3U);
    // Only the segment 2500x1500 is exchanged; the folders before it and the .jpg after it stay as
    // they were.
    EXPECT_EQ(skv::addressInSize(entries[0], entries[0].dayUrl, {5000, 3000}),
              "https://h.example/G19/CONUS/GEOCOLOR/5000x3000.jpg");
    EXPECT_EQ(skv::addressInSize(entries[0], entries[0].nightUrl, {625, 375}),
              "https://h.example/G19/CONUS/13/625x375.jpg");
    EXPECT_EQ(skv::addressInSize(entries[1], entries[1].dayUrl, {2560, 1629}),
              "https://w.example/wms?request=GetMap&width=2560&height=1629&format=image/jpeg");
    // Each number is replaced in place: HEIGHT stays ahead of WIDTH, both keep their capitals, and
    // layers=ir between them is untouched.
    EXPECT_EQ(skv::addressInSize(entries[1], entries[1].nightUrl, {640, 408}),
              "https://w.example/wms?request=GetMap&HEIGHT=408&layers=ir&WIDTH=640");
    // An entry with no size naming gives its address back unchanged, whatever size is asked for.
    EXPECT_EQ(skv::addressInSize(entries[2], entries[2].dayUrl, {1600, 1200}),
              "https://f.example/d.jpg");
}

// One address and the match expected for it. When entry is nullopt the test returns before it
// reads night and size, so their values in such rows mean nothing.
struct MatchCase {
    const char* label;
    std::string address;
    std::optional<std::string> entry;  // the id matched, nullopt for none
    bool night;
    PictureSize size;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay in the same
// namespace as MatchCase. It makes a failure show the label instead of the raw bytes of the
// struct.
void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.label;
}

class CatalogueAddressMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(CatalogueAddressMatch, FindsTheEntryOnlyInAnOfferedSize) {
    // All three kinds of entry are searched at once, so a row also shows that the other two do not
    // claim its address. The vector is a named local and is still alive when match->entry is
    // followed below.
    const auto entries = parse(std::string(kPathEntry) + "," + kWmsEntry + "," + kFixedEntry);
    const MatchCase& c = GetParam();
    const auto match = skv::findCatalogueAddress(entries, c.address);
    // This has to be an ASSERT: once both sides agree, the early return covers the rows without a
    // match, and *c.entry is known to hold a value after it.
    ASSERT_EQ(match.has_value(), c.entry.has_value());
    if (!match)
        return;
    EXPECT_EQ(match->entry->id, *c.entry);
    EXPECT_EQ(match->night, c.night);
    EXPECT_EQ(match->size, c.size);
}

// Apart from the size, the address must equal the entry's day or night address: an added query,
// band 02 or image/png is enough to lose the match. For the WMS entry 200x300 is accepted although
// its proportions differ from 1920x1222, while a width of 5000 exceeds the largest 4096. The
// labels become test names, so they may hold only letters and digits, and each must be unique.
INSTANTIATE_TEST_SUITE_P(
    Addresses, CatalogueAddressMatch,
    ::testing::Values(
        MatchCase{"PathOwnSize",
                  "https://h.example/G19/CONUS/GEOCOLOR/2500x1500.jpg",
                  "conus",
                  false,
                  {2500, 1500}},
        MatchCase{"PathOtherSizeAtNight",
                  "https://h.example/G19/CONUS/13/625x375.jpg",
                  "conus",
                  true,
                  {625, 375}},
        MatchCase{"PathSizeNotOffered",
                  "https://h.example/G19/CONUS/13/700x420.jpg",
                  std::nullopt,
                  false,
                  {}},
        MatchCase{"PathWithAQueryAdded",
                  "https://h.example/G19/CONUS/13/625x375.jpg?x=1",
                  std::nullopt,
                  false,
                  {}},
        MatchCase{"PathOtherBand",
                  "https://h.example/G19/CONUS/02/2500x1500.jpg",
                  std::nullopt,
                  false,
                  {}},
        MatchCase{"WmsAnySize",
                  "https://w.example/wms?request=GetMap&width=3000&height=1910&format=image/jpeg",
                  "wms",
                  false,
                  {3000, 1910}},
        MatchCase{"WmsNightParametersInTheirOrder",
                  "https://w.example/wms?request=GetMap&HEIGHT=300&layers=ir&WIDTH=200",
                  "wms",
                  true,
                  {200, 300}},
        MatchCase{"WmsBeyondTheLargest",
                  "https://w.example/wms?request=GetMap&width=5000&height=1910&format=image/jpeg",
                  std::nullopt,
                  false,
                  {}},
        MatchCase{"WmsOtherFormat",
                  "https://w.example/wms?request=GetMap&width=1920&height=1222&format=image/png",
                  std::nullopt,
                  false,
                  {}},
        MatchCase{"WmsNoSize",
                  "https://w.example/wms?request=GetMap&format=image/jpeg",
                  std::nullopt,
                  false,
                  {}},
        MatchCase{"Fixed", "https://f.example/n.jpg", "fixed", true, {800, 600}},
        MatchCase{"Typed", "http://example.org/mine.jpg", std::nullopt, false, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SizedAddress, TheSizeSegmentStandsAloneInThePathOnce) {
    const PictureSize s{100, 50};
    EXPECT_EQ(skv::sizeSegmentAt("http://h/a/100x50.jpg", s), 11U);
    EXPECT_EQ(skv::sizeSegmentAt("http://h/100x50/a.jpg", s), 9U);
    // In 1100x50 and 100x500 the wanted text is only part of a longer number. After ? or # it is
    // no longer in the path, and when it occurs twice there is no telling which one names the
    // size.
    for (const char* without :
         {"http://h/a/1100x50.jpg", "http://h/a/100x500.jpg", "http://h/a.jpg?size=100x50",
          "http://h/a.jpg#100x50", "http://h/100x50/100x50.jpg", "http://h/a.jpg"}) {
        EXPECT_FALSE(skv::sizeSegmentAt(without, s).has_value()) << without;
    }
}

TEST(SizedAddress, WmsSizeNeedsEachParameterOnceAsAWholeNumber) {
    // Parameter names are compared without regard to case, and the fragment after # does not
    // become part of the height.
    EXPECT_EQ(skv::wmsSizeOf("http://h/w?Width=7&hEIGHT=8"), (PictureSize{7, 8}));
    EXPECT_EQ(skv::wmsSizeOf("http://h/w?a=1&width=7&height=8#f"), (PictureSize{7, 8}));
    // The parameter name must match as a whole, so bandwidth does not count as width. A repeated
    // width is refused even though the first one is readable, and a number of seven digits is
    // refused as well.
    for (const char* without :
         {"http://h/w", "http://h/w?width=7",
          "http://h/w?width=7&height=", "http://h/w?width=7&height=8x",
          "http://h/w?width=7&height=8&width=9", "http://h/w?width=-7&height=8",
          "http://h/w?bandwidth=7&height=8", "http://h/w?width=1234567&height=8"}) {
        EXPECT_FALSE(skv::wmsSizeOf(without).has_value()) << without;
    }
}

}  // namespace
