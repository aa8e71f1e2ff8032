#include "skv/platform/sodium_password_protector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "runtime/runtime_error.h"
#include "skv/app/protected_password.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct SodiumFixture : ::testing::Test {
    skvtest::TempDir dir;
    fs::path keyFile() const { return dir.path() / "config" / "skyvane" / "key"; }
};

TEST_F(SodiumFixture, FirstSealCreatesPrivateKeyAndOpensAgain) {
    skv::SodiumPasswordProtector p(keyFile().string());
    EXPECT_FALSE(fs::exists(keyFile()));
    const std::string sealed = p.seal("hunter2, \"quoted\"");
    ASSERT_TRUE(fs::exists(keyFile()));
    struct stat st {};
    ASSERT_EQ(::stat(keyFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600U);
    EXPECT_EQ(fs::file_size(keyFile()), 32U);
    EXPECT_EQ(sealed.find("hunter2"), std::string::npos);
    EXPECT_EQ(p.open(sealed), "hunter2, \"quoted\"");

    // A second program start reads the same key.
    skv::SodiumPasswordProtector again(keyFile().string());
    EXPECT_EQ(again.open(sealed), "hunter2, \"quoted\"");
}

TEST_F(SodiumFixture, SameTextSealsDifferentlyEachTime) {
    skv::SodiumPasswordProtector p(keyFile().string());
    EXPECT_NE(p.seal("pw"), p.seal("pw"));
}

TEST_F(SodiumFixture, OtherUsersKeyOrChangedBytesDoNotOpen) {
    skv::SodiumPasswordProtector mine(keyFile().string());
    skv::SodiumPasswordProtector theirs((dir.path() / "other-key").string());
    const std::string sealed = mine.seal("secret");
    theirs.seal("x");  // makes their key
    EXPECT_FALSE(theirs.open(sealed).has_value());
    for (std::size_t i = 0; i < sealed.size(); i += 7) {
        std::string changed = sealed;
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        EXPECT_FALSE(mine.open(changed).has_value()) << "byte " << i;
    }
    EXPECT_FALSE(mine.open(sealed.substr(0, 10)).has_value());
    EXPECT_FALSE(mine.open("").has_value());
}

TEST_F(SodiumFixture, OpeningWithoutAKeyFileDoesNotCreateOne) {
    skv::SodiumPasswordProtector p(keyFile().string());
    EXPECT_FALSE(p.open(std::string(60, 'x')).has_value());
    EXPECT_FALSE(fs::exists(keyFile()));
}

TEST_F(SodiumFixture, KeyFileOthersCanReadIsRefused) {
    {
        skv::SodiumPasswordProtector p(keyFile().string());
        p.seal("x");
    }
    ::chmod(keyFile().c_str(), 0644);
    skv::SodiumPasswordProtector p(keyFile().string());
    EXPECT_THROW(p.seal("secret"), rt::RuntimeError);
}

TEST_F(SodiumFixture, StoredFieldRoundTripsThroughTheSettingsForm) {
    skv::SodiumPasswordProtector p(keyFile().string());
    const std::string field = skv::protectPassword(p, "pa,ss");
    EXPECT_TRUE(field.starts_with("skv1:"));
    EXPECT_EQ(field.find_first_of("\",\r\n"), std::string::npos);
    EXPECT_EQ(skv::revealPassword(p, field, "dpw"), "pa,ss");
}

}  // namespace
