// Picture addresses that may be stored, and a picture's age in words.

#include <gtest/gtest.h>

#include "skv/app/catalogue/picture_address.h"
#include "skv/app/catalogue/picture_age.h"

namespace {

// An accepted address gives an empty why(), so comparing with "" is the test for acceptance. The
// second argument is the subject of the sentence in a refusal, which lets one check serve both the
// day and the night address.
TEST(PictureAddress, RefusesSpacesControlCharactersOtherSchemesAndNoServer) {
    EXPECT_EQ(skv::checkPictureAddress("https://cdn.example.org/a/b.jpg?x=1&y=2", "The day address")
                  .why(),
              "");
    EXPECT_EQ(skv::checkPictureAddress("HTTP://127.0.0.1:8080/p.gif", "The day address").why(), "");
    const std::pair<const char*, const char*> refused[] = {
        {"", "The day address is empty."},
        {"http://h/a b.jpg", "The day address contains a space; write it as %20."},
        {" http://h/a.jpg", "The day address contains a space; write it as %20."},
        {"http://h/a.jpg\r\nHost: evil", "The day address contains a control character."},
        {"http://h/\x7f", "The day address contains a control character."},
        {"http://h/\xC3\xA9",
         "The day address contains a character outside plain ASCII; write it %-encoded."},
        {"ftp://h/a.jpg", "The day address must start with http:// or https://."},
        {"file:///etc/passwd", "The day address must start with http:// or https://."},
        {"javascript:alert(1)", "The day address must start with http:// or https://."},
        {"h/a.jpg", "The day address must start with http:// or https://."},
        {"http://", "The day address names no server."},
        {"https:///a.jpg", "The day address names no server."},
    };
    for (const auto& [address, sentence] : refused)
        EXPECT_EQ(skv::checkPictureAddress(address, "The day address").why(), sentence) << address;
    // An address of 3009 bytes is refused for its length alone, since each character in it is
    // acceptable. Only the presence of a reason is checked, not its wording.
    EXPECT_NE(
        skv::checkPictureAddress("http://h/" + std::string(3000, 'a'), "The night address").why(),
        "");
}

TEST(PictureAge, ReadsTheThreeHttpDateForms) {
    // 1994-11-06 08:49:37 UTC
    const std::int64_t expected = 784111777;
    EXPECT_EQ(skv::parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), expected);
    // The two-digit year 94 has to come out as 1994 for this form to give the same second as the
    // others.
    EXPECT_EQ(skv::parseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), expected);
    // This form pads a one-digit day with a second space and names no zone; it is still read as
    // UTC.
    EXPECT_EQ(skv::parseHttpDate("Sun Nov  6 08:49:37 1994"), expected);
    EXPECT_EQ(skv::parseHttpDate("Wed, 16 Dec 2026 17:45:48 GMT"), 1797443148);
    for (const char* bad : {"", "yesterday", "Sun, 06 Nov 1994", "Sun, 32 Nov 1994 08:49:37 GMT",
                            "Sun, 06 Foo 1994 08:49:37 GMT", "Sun, 06 Nov 1994 25:49:37 GMT"})
        EXPECT_FALSE(skv::parseHttpDate(bad)) << bad;
}

TEST(PictureAge, SaysHowLongAgoAndMarksStaleAfterThreeHours) {
    // Ages are in seconds and round down: 12 * 60 + 30 is 750 seconds and gives 12 minutes.
    // Minutes are still used at 119 and hours at 47. A picture dated 60 seconds ahead counts as
    // just taken, while one a full hour ahead is put down to the clock.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "taken just now"},
        {59, "taken just now"},
        {60, "taken 1 minute ago"},
        {12 * 60 + 30, "taken 12 minutes ago"},
        {119 * 60, "taken 119 minutes ago"},
        {5 * 3600, "taken 5 hours ago"},
        {47 * 3600, "taken 47 hours ago"},
        {3 * 86400, "taken 3 days ago"},
        {-60, "taken just now"},
        {-3600, "dated ahead of this computer's clock"},
    };
    for (const auto& [age, words] : cases) EXPECT_EQ(skv::takenAgo(age), words) << age;
    // The limit itself is still fresh: 10800 seconds is not stale, 10801 is.
    EXPECT_FALSE(skv::isStale(3 * 3600));
    EXPECT_TRUE(skv::isStale(3 * 3600 + 1));
    EXPECT_TRUE(skv::isStale(5 * 3600));
}

}  // namespace
