/*
 * Checks the text form in which a password is stored, from the Base64 layer up to the sealed
 * field. The codec is tested first, since a sealed field is a prefix followed by Base64 text. The
 * later tests seal with one fake protector and open with the same or another, to tell three
 * results apart: the password, the field itself taken as clear text, and no password.
 */
#include "skv/app/protected_password.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fakes.h"
#include "skv/core/base64.h"

namespace {

struct Base64Case {
    std::string bytes;
    std::string text;
};

class Base64 : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64, EncodesAndDecodesRfc4648Vectors) {
    EXPECT_EQ(skv::base64Encode(GetParam().bytes), GetParam().text);
    EXPECT_EQ(skv::base64Decode(GetParam().text), GetParam().bytes);
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Base64Case.
void PrintTo(const Base64Case& c, std::ostream* os) {
    *os << "\"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(Table, Base64,
                         ::testing::Values(Base64Case{"", ""}, Base64Case{"f", "Zg=="},
                                           Base64Case{"fo", "Zm8="}, Base64Case{"foo", "Zm9v"},
                                           Base64Case{"foob", "Zm9vYg=="},
                                           Base64Case{"fooba", "Zm9vYmE="},
                                           Base64Case{"foobar", "Zm9vYmFy"},
                                           Base64Case{std::string("\0\xff\xfe", 3), "AP/+"}));

TEST(Base64, RejectsTextThatIsNotCanonical) {
    // Zh== and Zm9= have good length and padding but leave unused low bits set. Ignoring those
    // bits would let Zh== decode to f, just as Zg== does.
    for (const char* bad :
         {"Zg=", "Zg", "Z===", "Zh==", "Zm9=", "Zm,v", "Zm9v\"", "=Zg=", "Zg==Zg=="}) {
        EXPECT_FALSE(skv::base64Decode(bad).has_value()) << bad;
    }
}

TEST(ProtectedPassword, SealedFieldHasPrefixAndOpensAgain) {
    skvtest::FakeProtector p;
    for (const std::string& plain :
         std::vector<std::string>{"x", "p@ss, \"word\"", "zoë", std::string(300, 'k')}) {
        const std::string field = skv::protectPassword(p, plain);
        EXPECT_TRUE(field.starts_with("skv1:")) << field;
        EXPECT_EQ(field.find_first_of("\",\r\n"), std::string::npos) << field;
        EXPECT_EQ(skv::revealPassword(p, field), plain);
    }
}

TEST(ProtectedPassword, EmptyPasswordStaysEmpty) {
    skvtest::FakeProtector p;
    EXPECT_EQ(skv::protectPassword(p, ""), "");
    EXPECT_EQ(skv::revealPassword(p, ""), "");
}

TEST(ProtectedPassword, FieldWithoutPrefixIsThePasswordItself) {
    skvtest::FakeProtector p;
    // Near misses of the prefix: no colon, capitals, a leading blank, another number. Each must
    // come back unchanged.
    for (const std::string field : {"secret", "skv1", "SKV1:Zm9v", " skv1:Zm9v", "skv2:Zm9v"}) {
        EXPECT_EQ(skv::revealPassword(p, field), field);
    }
}

TEST(ProtectedPassword, FieldThatDoesNotOpenGivesNoPassword) {
    skvtest::FakeProtector p;
    std::string field = skv::protectPassword(p, "secret");
    skvtest::FakeProtector other;
    other.key = "bob";
    EXPECT_EQ(skv::revealPassword(other, field), std::nullopt);
    // Index 6 is the second character after the five of the prefix. Swapping it within the Base64
    // alphabet keeps the text decodable, so the refusal must come from opening the seal.
    field[6] = field[6] == 'A' ? 'B' : 'A';
    EXPECT_EQ(skv::revealPassword(p, field), std::nullopt);
    EXPECT_EQ(skv::revealPassword(p, "skv1:@@@@"), std::nullopt);
}

TEST(ProtectedPassword, FieldSealedByAnotherKindOfProtectorGivesNoPassword) {
    skvtest::FakeProtector sodium;
    skvtest::FakeProtector dpapi;
    dpapi.prefix = skv::kDpapiFieldPrefix;
    const std::string dpapiField = skv::protectPassword(dpapi, "secret");
    const std::string sodiumField = skv::protectPassword(sodium, "secret");
    EXPECT_TRUE(dpapiField.starts_with("skvd1:")) << dpapiField;
    EXPECT_EQ(skv::revealPassword(dpapi, dpapiField), "secret");
    // Same key, other kind: neither reads the other's field, nor as clear text.
    EXPECT_EQ(skv::revealPassword(sodium, dpapiField), std::nullopt);
    EXPECT_EQ(skv::revealPassword(dpapi, sodiumField), std::nullopt);
}

}  // namespace
