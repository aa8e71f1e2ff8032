#include "skv/platform/windows/dpapi_password_protector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skv/app/protected_password.h"
#include "skv/core/base64.h"

namespace {

TEST(DpapiPasswordProtector, SealedFieldsOpenAgainWithTheirOwnPrefix) {
    skv::DpapiPasswordProtector protector;
    for (const std::string& plain : std::vector<std::string>{
             "x", "p@ss, \"word\"", "zoë", std::string(300, 'k'), std::string("a\0b", 3)}) {
        const std::string field = skv::protectPassword(protector, plain);
        EXPECT_TRUE(field.starts_with("skvd1:")) << field;
        if (plain.size() >= 3) {  // shorter texts turn up in any bytes by chance
            const std::string sealed = *skv::base64Decode(field.substr(6));
            EXPECT_EQ(sealed.find(plain), std::string::npos) << "the password shows in " << field;
        }
        EXPECT_EQ(field.find_first_of("\",\r\n"), std::string::npos) << field;
        EXPECT_EQ(skv::revealPassword(protector, field), plain);
    }
}

TEST(DpapiPasswordProtector, ChangedOrForeignFieldsGiveNoPassword) {
    skv::DpapiPasswordProtector protector;
    std::string sealed = protector.seal("secret");
    ASSERT_GT(sealed.size(), 40u);
    // A changed byte in the encrypted part, near the end, fails the integrity check.
    sealed[sealed.size() - 30] = static_cast<char>(sealed[sealed.size() - 30] ^ 0x5a);
    EXPECT_EQ(protector.open(sealed), std::nullopt);
    EXPECT_EQ(skv::revealPassword(protector, "skvd1:" + skv::base64Encode(sealed)), std::nullopt);

    const std::vector<std::string> unopenable = {
        "skvd1:@@@@",                                             // not base64
        "skvd1:" + skv::base64Encode("not sealed"),               // not a sealed blob
        "skv1:c2VhbGVkIHdpdGggYW5vdGhlciBrZXkgZW50aXJlbHkhIQ==",  // sealed on Linux
    };
    for (const std::string& field : unopenable) {
        EXPECT_EQ(skv::revealPassword(protector, field), std::nullopt) << field;
    }
    // A field without a sealed prefix is a password in the clear.
    EXPECT_EQ(skv::revealPassword(protector, "skv2:Zm9v"), "skv2:Zm9v");
}

}  // namespace
