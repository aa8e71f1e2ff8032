// A catalogue file is outside input: what is wrong with it is said in one
// sentence, and the program goes on with what remains.

#include "skv/app/catalogue/picture_catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skv/app/catalogue/json_reader.h"
#include "support/temp_dir.h"

namespace {

using skvtest::writeFile;

// Runs faulty catalogue texts, files and JSON through the readers and checks what survives and
// what is said about the rest. Most faults are planted in a second entry placed after this good
// one, so a case shows both that the bad entry is dropped and that its neighbour is kept. Warnings
// arrive through a callback that the tests collect in a list. The shipped catalogue is then read
// and its geostationary entries are checked against their own geometry. The JSON parser underneath
// is tested directly at the end.
const char kGoodEntry[] =
    R"({"id":"good","name":"Good","region":{"south":0,"west":-10,"north":10,"east":10},)"
    R"("day":"https://example.org/day.jpg","night":"http://example.org/night.jpg",)"
    R"("width":100,"height":50,"refreshMinutes":10,"credit":"Example","wideView":true})";

// The second entry is pasted in as raw JSON, so it may also be something other than an object,
// such as 42.
std::string catalogueWith(const std::string& second) {
    return std::string(R"({"entries":[)") + kGoodEntry + "," + second + "]}";
}

// usable is 0 when the text is refused as a whole and 1 when just the second entry is dropped.
// warningPart has to occur in the first warning; later warnings are not compared.
struct BadCase {
    const char* label;
    std::string text;
    std::size_t usable;       // entries left
    const char* warningPart;  // the sentence says this
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.label;
}

class BadCatalogue : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCatalogue, IsExplainedAndWhatRemainsIsUsed) {
    const BadCase& c = GetParam();
    std::vector<std::string> warnings;
    const auto entries = skv::parseCatalogue(c.text, "test.json",
                                             [&](const std::string& w) { warnings.push_back(w); });
    // An assertion that ends the test, because entries[0] is read next.
    ASSERT_EQ(entries.size(), c.usable);
    if (c.usable == 1) {
        EXPECT_EQ(entries[0].id, "good");
    }
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings[0].find("test.json"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(c.warningPart), std::string::npos) << warnings[0];
    // The full stop at the end shows that the message is a whole sentence and was not cut off.
    EXPECT_EQ(warnings[0].back(), '.') << warnings[0];
}

// Ends after a comma with the object still open: a case appends its address members and the
// closing brace. Without addresses, the case is refused for exactly that lack.
const char kEntryHead[] =
    R"({"id":"x","name":"X","region":{"south":0,"west":0,"north":1,"east":1},)"
    R"("width":1,"height":1,"credit":"C",)";

// An entry of 100 x 50 pixels with the given "sizes" member.
std::string sizedEntry(const std::string& sizes, const std::string& day = "http://h/100x50/d.jpg",
                       const std::string& night = "http://h/100x50/n.jpg") {
    // sizes goes in as raw JSON, which lets a case pass a bare string where an object belongs. The
    // default addresses name 100x50 once in their path, matching width and height, so a case that
    // keeps them is faulty in its sizes alone.
    return R"({"id":"x","name":"X","region":{"south":0,"west":0,"north":1,"east":1},)"
           R"("width":100,"height":50,"credit":"C","day":")" +
           day + R"(","night":")" + night + R"(","sizes":)" + sizes + "}";
}

// 100x50 plus 101x50 to 116x50 makes 17 sizes, one more than the limit of 16. The entry's own size
// is among them, so the length is the one thing wrong with the list.
std::string seventeenSizes() {
    std::string list = R"({"in":"path","offered":["100x50")";
    for (int i = 1; i <= 16; ++i) list += ",\"" + std::to_string(100 + i) + "x50\"";
    return list + "]}";
}

// A geostationary entry in which one member of the description is replaced
// (a later repeated key wins).
std::string geostationaryEntry(const std::string& replaced) {
    // The replacement is written last so that it overrides the good value before it: with
    // "height":35786 appended, the reader sees that and not 35786023. The extent runs left, top,
    // right, bottom, and top must be the greater of its pair, as 0.12 is over 0.04 here.
    return R"({"id":"x","name":"X","region":{"south":0,"west":0,"north":1,"east":1},)"
           R"("width":100,"height":50,"credit":"C","day":"http://h/d","night":"http://h/n",)"
           R"("geostationary":{"longitude":-75.2,"height":35786023,"semiMajor":6378137,)"
           R"("semiMinor":6356752.31414,"sweep":"x","extent":[-0.1,0.12,0.04,0.04],)" +
           replaced + "}}";
}

// The first seven cases spoil the whole text and leave nothing; from EntryWithoutAddresses on, the
// good entry remains. TooDeep is well-formed JSON, 100 lists inside one another, and is refused
// for its depth. In WmsLargestSmallerThanOwn the width 400 would do, but the height 40 is below
// the entry's 50, so both sides count. SameIdTwice repeats the good entry, and one of the two is
// kept.
INSTANTIATE_TEST_SUITE_P(
    Files, BadCatalogue,
    ::testing::Values(
        BadCase{"Empty", "", 0, "is empty"}, BadCase{"OnlyBlanks", " \n\t", 0, "is empty"},
        BadCase{"NotJson", "entries: []", 0, "is not valid JSON"},
        BadCase{"CutShort", std::string(R"({"entries":[)") + kGoodEntry, 0, "is not valid JSON"},
        BadCase{"NoEntriesList", R"({"entry":[]})", 0, "has no list \"entries\""},
        BadCase{"EntriesNotAList", R"({"entries":{}})", 0, "has no list \"entries\""},
        BadCase{"TooDeep", std::string(100, '[') + std::string(100, ']'), 0, "nested too deeply"},
        BadCase{"EntryWithoutAddresses",
                catalogueWith(std::string(kEntryHead) + R"("wideView":true})"), 1,
                "lacks its day or night address"},
        BadCase{"EntryWithoutNightAddress",
                catalogueWith(std::string(kEntryHead) + R"("day":"http://h/d.jpg"})"), 1,
                "lacks its day or night address"},
        BadCase{"AddressWithSpace",
                catalogueWith(std::string(kEntryHead) +
                              R"("day":"http://h/a b.jpg","night":"http://h/n.jpg"})"),
                1, "contains a space"},
        BadCase{"AddressWithControlCharacter",
                catalogueWith(std::string(kEntryHead) +
                              R"("day":"http://h/a\r\nX: y","night":"http://h/n.jpg"})"),
                1, "control character"},
        BadCase{"FileAddress",
                catalogueWith(std::string(kEntryHead) +
                              R"("day":"file:///etc/passwd","night":"http://h/n.jpg"})"),
                1, "must start with http:// or https://"},
        BadCase{
            "RegionUpsideDown",
            catalogueWith(
                R"({"id":"x","name":"X","region":{"south":5,"west":0,"north":1,"east":1},)"
                R"("width":1,"height":1,"credit":"C","day":"http://h/d","night":"http://h/n"})"),
            1, "region"},
        BadCase{
            "SizeNotWhole",
            catalogueWith(
                R"({"id":"x","name":"X","region":{"south":0,"west":0,"north":1,"east":1},)"
                R"("width":1.5,"height":1,"credit":"C","day":"http://h/d","night":"http://h/n"})"),
            1, "picture size"},
        BadCase{"NoCredit",
                catalogueWith(
                    R"({"id":"x","name":"X","region":{"south":0,"west":0,"north":1,"east":1},)"
                    R"("width":1,"height":1,"day":"http://h/d","night":"http://h/n"})"),
                1, "credit"},
        BadCase{"SizesNamedNowhere", catalogueWith(sizedEntry(R"({"in":"query"})")), 1,
                "neither \"in\": \"path\" nor \"in\": \"wms\""},
        BadCase{"SizesNotAnObject", catalogueWith(sizedEntry(R"("100x50")")), 1, "neither"},
        BadCase{"OfferedLeavesOutOwnSize",
                catalogueWith(sizedEntry(R"({"in":"path","offered":["50x25","200x100"]})")), 1,
                "leave out its own size 100x50"},
        BadCase{"OfferedSizeNotPixels",
                catalogueWith(sizedEntry(R"({"in":"path","offered":["100x50","big"]})")), 1,
                "not \"<width>x<height>\""},
        BadCase{"OfferedSizeZero",
                catalogueWith(sizedEntry(R"({"in":"path","offered":["100x50","0x25"]})")), 1,
                "not \"<width>x<height>\""},
        BadCase{"OfferedSizeTooLarge",
                catalogueWith(sizedEntry(R"({"in":"path","offered":["100x50","100001x5"]})")), 1,
                "not \"<width>x<height>\""},
        BadCase{"OfferedListEmpty", catalogueWith(sizedEntry(R"({"in":"path","offered":[]})")), 1,
                "not a list of 1 to 16 sizes"},
        BadCase{"OfferedListTooLong", catalogueWith(sizedEntry(seventeenSizes())), 1,
                "not a list of 1 to 16 sizes"},
        BadCase{"PathAddressWithoutItsSize",
                catalogueWith(sizedEntry(R"({"in":"path","offered":["100x50"]})", "http://h/d.jpg",
                                         "http://h/100x50/n.jpg")),
                1, "day address does not name its size 100x50 exactly once"},
        BadCase{"PathAddressNamesItsSizeTwice",
                catalogueWith(sizedEntry(R"({"in":"path","offered":["100x50"]})",
                                         "http://h/100x50/d.jpg", "http://h/100x50/100x50.jpg")),
                1, "night address does not name its size 100x50 exactly once"},
        BadCase{"PathSizeOnlyInTheQuery",
                catalogueWith(sizedEntry(R"({"in":"path","offered":["100x50"]})",
                                         "http://h/d.jpg?s=100x50", "http://h/100x50.jpg")),
                1, "day address does not name its size"},
        BadCase{
            "WmsAddressWithoutHeight",
            catalogueWith(sizedEntry(R"({"in":"wms","largest":"400x400"})",
                                     "http://h/wms?WIDTH=100&HEIGHT=50", "http://h/wms?WIDTH=100")),
            1, "night address does not ask for WIDTH=100 and HEIGHT=50 once each"},
        BadCase{"WmsAddressOfAnotherSize",
                catalogueWith(sizedEntry(R"({"in":"wms","largest":"400x400"})",
                                         "http://h/wms?width=100&height=60",
                                         "http://h/wms?WIDTH=100&HEIGHT=50")),
                1, "day address does not ask for WIDTH=100"},
        BadCase{"WmsLargestSmallerThanOwn",
                catalogueWith(sizedEntry(R"({"in":"wms","largest":"400x40"})",
                                         "http://h/wms?WIDTH=100&HEIGHT=50",
                                         "http://h/wms?WIDTH=100&HEIGHT=50")),
                1, "largest size is smaller than its own size 100x50"},
        BadCase{"GeostationarySweepZ", catalogueWith(geostationaryEntry(R"("sweep":"z")")), 1,
                "geostationary description"},
        BadCase{"GeostationaryExtentUpsideDown",
                catalogueWith(geostationaryEntry(R"("extent":[-0.1,0.04,0.04,0.12])")), 1,
                "geostationary description"},
        BadCase{"GeostationaryExtentShort",
                catalogueWith(geostationaryEntry(R"("extent":[-0.1,0.12,0.04])")), 1,
                "geostationary description"},
        BadCase{"GeostationaryLongitudeOffTheGlobe",
                catalogueWith(geostationaryEntry(R"("longitude":-275.2)")), 1,
                "geostationary description"},
        BadCase{"GeostationaryHeightInKilometres",
                catalogueWith(geostationaryEntry(R"("height":35786)")), 1,
                "geostationary description"},
        BadCase{"GeostationaryPolarAxisLongerThanEquator",
                catalogueWith(geostationaryEntry(R"("semiMinor":6378200)")), 1,
                "geostationary description"},
        BadCase{"SameIdTwice", catalogueWith(kGoodEntry), 1, "used twice"},
        BadCase{"NotAnObject", catalogueWith("42"), 1, "not an object"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CatalogueFile, MissingOversizedAndFolderAreRefusedWithTheirPath) {
    skvtest::TempDir dir;
    // One list serves the three attempts, so its size must grow by exactly one after each; a
    // second warning for the same file would fail the next count.
    std::vector<std::string> warnings;
    auto warn = [&](const std::string& w) { warnings.push_back(w); };

    EXPECT_TRUE(skv::readCatalogueFile(dir.str() + "/none.json", warn).empty());
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("none.json cannot be opened"), std::string::npos) << warnings[0];

    const std::string big = dir.str() + "/big.json";
    // The filler is blanks before the closing brace, which JSON allows, so size is the only fault.
    // The blanks alone equal the limit and the entry's text takes the file over it.
    writeFile(big, std::string(R"({"entries":[)") + kGoodEntry + "]" +
                       std::string(skv::kMaxCatalogueBytes, ' ') + "}");
    EXPECT_TRUE(skv::readCatalogueFile(big, warn).empty());
    ASSERT_EQ(warnings.size(), 2U);
    EXPECT_NE(warnings[1].find("is larger than"), std::string::npos) << warnings[1];

    // A folder exists, so the refusal is worded as a failed read and not as a failed opening.
    EXPECT_TRUE(skv::readCatalogueFile(dir.str(), warn).empty());
    ASSERT_EQ(warnings.size(), 3U);
    EXPECT_NE(warnings[2].find("cannot be read"), std::string::npos) << warnings[2];
}

TEST(CatalogueFile, ShippedCatalogueReadsWithoutWarningsAndCreditsEveryEntry) {
    std::vector<std::string> warnings;
    const auto entries =
        skv::readCatalogueFile(SKYVANE_SOURCE_DIR "/data/catalogue.json",
                               [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_TRUE(warnings.empty());
    // Must hold before front() is called, which is undefined on an empty vector.
    ASSERT_GE(entries.size(), 10U);
    const skv::CatalogueEntry& east = entries.front();
    EXPECT_EQ(east.id, "goes19-conus");
    EXPECT_EQ(east.dayUrl,
              "https://cdn.star.nesdis.noaa.gov/GOES19/ABI/CONUS/GEOCOLOR/2500x1500.jpg");
    EXPECT_EQ(east.nightUrl, "https://cdn.star.nesdis.noaa.gov/GOES19/ABI/CONUS/13/2500x1500.jpg");
    EXPECT_EQ(east.credit, "NOAA/NESDIS/STAR, GeoColor CSU/CIRA");
    EXPECT_EQ(east.width, 2500);
    EXPECT_EQ(east.height, 1500);
    for (const auto& e : entries) EXPECT_FALSE(e.credit.empty()) << e.id;
    EXPECT_EQ(east.sizeNaming, skv::SizeNaming::PathSegment);
    // The offered sizes run from small to large with the entry's own 2500x1500 in between. The
    // three share one shape: 625 / 375, 2500 / 1500 and 5000 / 3000 are each 5 to 3.
    EXPECT_EQ(east.sizes.front(), (skv::PictureSize{625, 375}));
    EXPECT_EQ(east.sizes.back(), (skv::PictureSize{5000, 3000}));
}

// The region an entry claims lies on its picture: the middle of the region
// box, seen from the satellite, falls inside the picture's extent.
TEST(CatalogueFile, ShippedGeostationaryPicturesShowTheMiddleOfTheirRegion) {
    // Warnings are dropped here because the test before this one already requires that there are
    // none.
    const auto entries = skv::readCatalogueFile(SKYVANE_SOURCE_DIR "/data/catalogue.json",
                                                [](const std::string&) {});
    int geostationary = 0;
    for (const skv::CatalogueEntry& e : entries) {
        // Entries without a projection have no satellite geometry to check the region against.
        if (!e.projection)
            continue;
        ++geostationary;
        // Going east from the west edge by half the width also works for a box across the 180th
        // meridian. With west 160 and east -150 the width is 50, so the middle is 185, which is
        // brought back into range as -175. Averaging the two edges would give 5, on the wrong side
        // of the globe.
        const double middleLongitude = e.region.west + e.region.widthDegrees() / 2;
        const skv::view::GeoPoint middle{
            (e.region.south + e.region.north) / 2,
            middleLongitude >= 180 ? middleLongitude - 360 : middleLongitude};
        const auto angles = skv::view::scanAnglesOf(*e.projection, middle);
        // The angles are optional, so this has to stop the test before they are dereferenced.
        ASSERT_TRUE(angles.has_value()) << e.id;
        const skv::view::PixelPoint px = skv::view::pixelOf(e.extent, *angles);
        // Both bounds are strict: a middle that falls exactly on the border of the picture counts
        // as a miss.
        EXPECT_GT(px.column, 0) << e.id;
        EXPECT_LT(px.column, e.width) << e.id;
        EXPECT_GT(px.row, 0) << e.id;
        EXPECT_LT(px.row, e.height) << e.id;
    }
    // Without this count the test would pass with nothing checked if no entry carried a
    // projection.
    EXPECT_GE(geostationary, 4);
}

TEST(JsonReader, ReadsEscapesNumbersAndNestingAndRefusesWhatIsNotJson) {
    const auto ok =
        skv::json::parse(R"( {"a":[1,-2.5e2,true,false,null],"b":"x\"\u00e9\ud83d\ude00"} )");
    ASSERT_TRUE(ok.ok()) << ok.why();
    const auto* a = ok->member("a")->asArray();
    ASSERT_EQ(a->size(), 5U);
    EXPECT_EQ(*(*a)[1].asNumber(), -250.0);
    EXPECT_TRUE((*a)[4].isNull());
    EXPECT_EQ(*ok->member("b")->asString(), "x\"\xC3\xA9\xF0\x9F\x98\x80");

    // Several of these are easily let through by a lenient reader: a comma before the closing
    // bracket, a leading zero, half of a surrogate pair, a raw line break inside a string and text
    // after the end of the value. 1e999 is correct in form but too large for a double.
    for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "01", "1.", "\"\\x\"", "\"\\ud800\"",
                            "\"a\nb\"", "[1] 2", "1e999", "nul"}) {
        const auto r = skv::json::parse(bad);
        EXPECT_FALSE(r.ok()) << bad;
        // The reason must also give the position, so that someone editing a catalogue by hand can
        // find the spot.
        EXPECT_NE(r.why().find("at byte"), std::string::npos) << bad;
    }
}

}  // namespace
