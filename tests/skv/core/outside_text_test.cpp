#include "skv/core/outside_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MaskCase {
    const char* name;
    std::string address;
    std::string shown;
};

void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

class MaskAddressCredentials : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskAddressCredentials, HidesTheWholeUserPart) {
    const MaskCase& c = GetParam();
    EXPECT_EQ(skv::maskAddressCredentials(c.address), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, MaskAddressCredentials,
    ::testing::Values(
        MaskCase{"UserAndPassword", "http://bob:secret@host/p.gif", "http://***@host/p.gif"},
        MaskCase{"HashInPassword", "http://bob:s3cret#PW@host/p.gif", "http://***@host/p.gif"},
        MaskCase{"SlashInPassword", "http://bob:pa/ss@host/p.gif", "http://***@host/p.gif"},
        MaskCase{"QuestionMarkInPassword", "http://bob:pa?ss@host/p.gif", "http://***@host/p.gif"},
        MaskCase{"AtInPassword", "https://bob:p@ss@host/p.gif", "https://***@host/p.gif"},
        MaskCase{"AllOfThemInPassword", "http://bob:a/b?c#d@e@host:8080/p.gif?x=1",
                 "http://***@host:8080/p.gif?x=1"},
        MaskCase{"AtInThePathAfterTheUserPart", "http://bob:secret@host:8080/a@b",
                 "http://***@host:8080/a@b"},
        MaskCase{"UserIdAlone", "http://bob@host/p.gif", "http://***@host/p.gif"},
        MaskCase{"PasswordWithoutHostAfterIt", "http://bob:s3cret#PW", "http://bob:s3cret#PW"},
        MaskCase{"NoHostAfterAnyAt", "http://bob:pw@/x@", "http://***@"},
        MaskCase{"Ipv6Host", "http://bob:pw@[::1]:80/p.gif", "http://***@[::1]:80/p.gif"},
        MaskCase{"AtInTheQueryOfAnAddressWithoutUser", "http://host/p.gif?mail=a:b@c",
                 "http://host/p.gif?mail=a:b@c"},
        MaskCase{"AtInTheFileName", "http://host:8080/sat@2x.png", "http://host:8080/sat@2x.png"},
        MaskCase{"NoUserPart", "http://host:80/p.gif", "http://host:80/p.gif"},
        MaskCase{"NoScheme", "host/p.gif", "host/p.gif"}, MaskCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return info.param.name; });

TEST(BlankControlCharacters, EveryControlCharacterBecomesABlank) {
    std::string all;
    for (int c = 0; c < 0x20; ++c) all += static_cast<char>(c);
    all += '\x7f';
    EXPECT_EQ(skv::blankControlCharacters(all), std::string(0x21, ' '));
    // Printable ASCII and UTF-8 stay as they are.
    EXPECT_EQ(skv::blankControlCharacters("599 <b>Bad</b>\r\nStuff \xc3\xa9~"),
              "599 <b>Bad</b>  Stuff \xc3\xa9~");
}

}  // namespace
