#include "runtime/text.h"

#include <gtest/gtest.h>

namespace {

TEST(LetterCase, ChangesAsciiLettersOnly) {
    EXPECT_EQ(rt::ucase("temp.png?x=1"), "TEMP.PNG?X=1");
    EXPECT_EQ(rt::lcase("Content-Length: 42"), "content-length: 42");
    EXPECT_EQ(rt::ucase("Zürich"), "ZüRICH") << "bytes of a UTF-8 sequence stay unchanged";
    EXPECT_EQ(rt::lcase("X-Cinnamon:GNOME"), "x-cinnamon:gnome");
    EXPECT_EQ(rt::ucase(""), "");
}

}  // namespace
