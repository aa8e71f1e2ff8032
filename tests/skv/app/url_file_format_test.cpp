#include "skv/app/url_file_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using skv::UrlSettingsRecord;

TEST(UrlFileFormat, WritesTwoQuotedLinesWithCrLf) {
    const UrlSettingsRecord s{"http://a/day.gif", "", "", "http://a/night.gif", "", ""};
    EXPECT_EQ(skv::formatUrlFile(s),
              "\"http://a/day.gif\",\"\",\"\"\r\n\"http://a/night.gif\",\"\",\"\"\r\n");
}

TEST(UrlFileFormat, DoublesAQuoteInsideAValue) {
    const UrlSettingsRecord s{"a\"b", "\"", "", "", "", "x\"\""};
    EXPECT_EQ(skv::formatUrlFile(s), "\"a\"\"b\",\"\"\"\",\"\"\r\n\"\",\"\",\"x\"\"\"\"\"\r\n");
}

TEST(UrlFileFormat, NeverWritesALineBreakOrAnotherControlCharacter) {
    const UrlSettingsRecord s{"http://h/a\r\nb.gif", "u\n", "p\tw", "\x7fhttp://h/n\x01", "", "\r"};
    const std::string text = skv::formatUrlFile(s);
    EXPECT_EQ(text, "\"http://h/ab.gif\",\"u\",\"pw\"\r\n\"http://h/n\",\"\",\"\"\r\n");
    const auto read = skv::parseUrlFile(text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->durl, "http://h/ab.gif");
}

struct RoundTripCase {
    std::string name;
    UrlSettingsRecord settings;
};

class UrlFileRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(UrlFileRoundTrip, ReadsBackWhatWasWritten) {
    const auto read = skv::parseUrlFile(skv::formatUrlFile(GetParam().settings));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, GetParam().settings);
}

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlFileRoundTrip,
    ::testing::Values(
        RoundTripCase{"AllEmpty", {}},
        RoundTripCase{"Defaults",
                      {"http://h/data/g8/latest_g8vis.gif", "", "", "http://h/n", "", ""}},
        RoundTripCase{"Commas", {"http://h/a,b.gif", "user,name", ",", "x", ",,", "p,w"}},
        RoundTripCase{"LeadingAndTrailingBlanks", {"  http://h/", " u", "  p ", " ", "n ", "  "}},
        RoundTripCase{"Quotes", {"a\"b", "\"", "\"\"", "\"lead", "trail\"", "mid\",\"x"}},
        RoundTripCase{"Utf8AndSymbols", {"http://h/é.gif", "zoë", "p@ss w0rd!", "ü", "ß", "'"}}),
    [](const auto& info) { return info.param.name; });

struct ReadCase {
    std::string name;
    std::string text;
    UrlSettingsRecord expected;
};

class UrlFileReadRules : public ::testing::TestWithParam<ReadCase> {};

TEST_P(UrlFileReadRules, ReadsFieldsAsWritten) {
    const auto read = skv::parseUrlFile(GetParam().text);
    ASSERT_TRUE(read.has_value()) << GetParam().text;
    EXPECT_EQ(*read, GetParam().expected);
}

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlFileReadRules,
    ::testing::Values(
        ReadCase{"Unquoted", "a,b,c\r\nd,e,f\r\n", {"a", "b", "c", "d", "e", "f"}},
        ReadCase{"LeadingBlanksSkipped",
                 "  \"a\", b,\t\"c\"\r\n d ,e, f\r\n",
                 {"a", "b", "c", "d ", "e", "f"}},
        ReadCase{"QuotedKeepsCommas",
                 "\"a,1\",\"b\",\"c\"\r\n\"d\",\"e,\",\",f\"\r\n",
                 {"a,1", "b", "c", "d", "e,", ",f"}},
        ReadCase{"TextAfterClosingQuoteSkipped",
                 "\"a\"xx,\"b\" ,\"c\"\r\n\"d\",\"e\",\"f\"",
                 {"a", "b", "c", "d", "e", "f"}},
        ReadCase{"LfLineEnds", "\"a\",\"\",\"\"\n\"d\",\"\",\"\"\n", {"a", "", "", "d", "", ""}},
        ReadCase{"NoFinalLineEnd",
                 "\"a\",\"b\",\"c\"\r\n\"d\",\"e\",\"f\"",
                 {"a", "b", "c", "d", "e", "f"}},
        ReadCase{"ExtraLinesIgnored",
                 "\"a\",\"b\",\"c\"\r\n\"d\",\"e\",\"f\"\r\nmore,stuff\r\n",
                 {"a", "b", "c", "d", "e", "f"}},
        ReadCase{"EmptyUnquotedFields", ",,\r\n,,\r\n", {"", "", "", "", "", ""}},
        // A tab is never written, so a value read with one would change when
        // written back.
        ReadCase{"TabsInsideValuesLeftOut",
                 "\"a\tb\",c\td\t,\"\t\"\r\nd,\"e\t\",f\r\n",
                 {"ab", "cd", "", "d", "e", "f"}}),
    [](const auto& info) { return info.param.name; });

struct BadCase {
    std::string name;
    std::string text;
};

class UrlFileBadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(UrlFileBadInput, IsNotReadAsSettings) {
    EXPECT_FALSE(skv::parseUrlFile(GetParam().text).has_value());
}

std::string binaryJunk() {
    std::string junk;
    unsigned v = 12345;
    for (int i = 0; i < 4096; ++i) {
        v = v * 1103515245U + 12345U;
        junk += static_cast<char>(v >> 16);
    }
    return junk;
}

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlFileBadInput,
    ::testing::Values(
        BadCase{"EmptyFile", ""}, BadCase{"MissingSecondLine", "\"a\",\"b\",\"c\"\r\n"},
        BadCase{"FiveFields", "\"a\",\"b\",\"c\"\r\n\"d\",\"e\"\r\n"},
        BadCase{"UnterminatedQuote", "\"a\",\"b\",\"c\"\r\n\"d\",\"e\",\"f\r\n"},
        BadCase{"QuoteOpenAcrossLine", "\"a\",\"b,c\r\nd\",\"e\",\"f\"\r\n"},
        BadCase{"NulByte", std::string("\"a\",\"b\",\"c\"\r\n\"d\0\",\"e\",\"f\"\r\n", 22)},
        BadCase{"BinaryJunk", binaryJunk()},
        BadCase{"TenMegabytes", std::string(10 * 1024 * 1024, 'x') + "\r\n"},
        BadCase{"OversizedButWellFormed",
                skv::formatUrlFile({std::string(skv::kMaxUrlFileBytes, 'h'), "", "", "", "", ""})}),
    [](const auto& info) { return info.param.name; });

}  // namespace
