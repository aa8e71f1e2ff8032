/*
 * Seals passwords with a key kept in a file and opens them again, first directly and then through
 * the settings file. The first seal creates the key file, while opening never does; a sealed text
 * that cannot be opened gives no value, but sealing with an unfit key file throws. The last test
 * breaks and repairs the key around reading and writing the settings, to show that the stored
 * passwords outlive the trouble.
 */
#include "skv/platform/linux/sodium_password_protector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "runtime/runtime_error.h"
#include "skv/app/protected_password.h"
#include "skv/app/url_file.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Neither of the two folders above the key exists at first, so the first seal has to create them
// along with the file.
struct SodiumFixture : ::testing::Test {
    skvtest::TempDir dir;
    fs::path keyFile() const { return dir.path() / "config" / "skyvane" / "key"; }
};

TEST_F(SodiumFixture, FirstSealCreatesPrivateKeyAndOpensAgain) {
    skv::SodiumPasswordProtector p(keyFile().string());
    // Making the protector alone writes nothing; the key appears with the first seal.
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
    // Two users of the same password, or a password entered twice, cannot be recognised by equal
    // sealed texts.
    EXPECT_NE(p.seal("pw"), p.seal("pw"));
}

TEST_F(SodiumFixture, OtherUsersKeyOrChangedBytesDoNotOpen) {
    skv::SodiumPasswordProtector mine(keyFile().string());
    skv::SodiumPasswordProtector theirs((dir.path() / "other-key").string());
    const std::string sealed = mine.seal("secret");
    // Without a key file, opening would fail for that reason alone and the next check would say
    // nothing about a wrong key.
    theirs.seal("x");  // makes their key
    EXPECT_FALSE(theirs.open(sealed).has_value());
    // Flips the lowest bit of every seventh byte, at 0, 7, 14 and so on, so that changes at the
    // front, in the middle and further back are all noticed.
    for (std::size_t i = 0; i < sealed.size(); i += 7) {
        std::string changed = sealed;
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        EXPECT_FALSE(mine.open(changed).has_value()) << "byte " << i;
    }
    // A text that is too short gives no value like any other bad input.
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
    // The key exists and is intact, but its rights rule it out. Sealing throws so that the caller
    // cannot take a failure for a sealed text.
    EXPECT_THROW(p.seal("secret"), rt::RuntimeError);
}

TEST_F(SodiumFixture, StoredFieldRoundTripsThroughTheSettingsForm) {
    skv::SodiumPasswordProtector p(keyFile().string());
    // The password contains a comma on purpose: the stored field must be free of commas, quotes
    // and line ends, so that it cannot break up the settings line it is put in.
    const std::string field = skv::protectPassword(p, "pa,ss");
    EXPECT_TRUE(field.starts_with("skv1:"));
    EXPECT_EQ(field.find_first_of("\",\r\n"), std::string::npos);
    EXPECT_EQ(skv::revealPassword(p, field), "pa,ss");
}

// The settings file over the real key: a key that cannot be used for a while
// (readable by others, missing, another configuration folder) neither loses
// the stored passwords nor lets an empty one take their place.
struct UnusableKeyCase {
    const char* name;
    // Both functions get the path of the usual key, and the second undoes what the first did so
    // that the next case starts from a working key.
    std::function<void(const fs::path& key)> breakKey;
    std::function<void(const fs::path& key)> repairKey;
    const char* problem;  // what the report says about the key
    bool otherFolder;     // the program looks for its key elsewhere meanwhile
};

TEST_F(SodiumFixture, PasswordsSurviveAKeyThatIsUnusableForAWhile) {
    const fs::path otherKey = dir.path() / "other-config" / "skyvane" / "key";
    // Renaming keeps the key's bytes, so the old passwords open again afterwards. In the third
    // case the usual key is never touched and a different one is made elsewhere, so there is
    // nothing to repair.
    const UnusableKeyCase cases[] = {
        {"key readable by others", [](const fs::path& k) { fs::permissions(k, fs::perms(0644)); },
         [](const fs::path& k) { fs::permissions(k, fs::perms(0600)); }, "(mode 0600)", false},
        {"key missing", [](const fs::path& k) { fs::rename(k, k.string() + ".away"); },
         [](const fs::path& k) { fs::rename(k.string() + ".away", k); },
         "cannot be opened (No such file or directory)", false},
        {"another configuration folder with its own key",
         [&](const fs::path&) { skv::SodiumPasswordProtector(otherKey.string()).seal("x"); },
         [](const fs::path&) {}, "not open with this user's key", true},
    };
    skvtest::TempDir app;
    skvtest::TempDir temp;
    fs::create_directory(app.path() / "temp");
    skvtest::FakeClock clock;
    skvtest::ScriptedDialogs dialogs;
    skv::SkvContext ctx;
    ctx.appPath = app.str();
    ctx.tempPath = temp.str() + "/";
    skv::MessageLog log{ctx, clock, {}};
    const fs::path settings = temp.path() / "skvurl.dat";
    const skv::UrlSettingsRecord entered{"http://d/a.gif", "ann", "day-secret",
                                         "http://n/b.gif", "",    "night-secret"};
    {
        skv::SodiumPasswordProtector key(keyFile().string());
        ctx.UrlSettings = entered;
        skv::UrlFile(ctx, dialogs, log, key).writeurlfile();
    }
    // The text as written with the good key. Sealing the same password again would give other
    // bytes, so a later equality proves that the sealed fields were carried over and not made
    // anew.
    const std::string stored = skvtest::readFile(settings);

    for (const UnusableKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakKey(keyFile());
        skv::SodiumPasswordProtector broken((c.otherFolder ? otherKey : keyFile()).string());
        skv::UrlFile file(ctx, dialogs, log, broken);
        ::testing::internal::CaptureStderr();
        // Reading goes on without the passwords: the addresses and the user name arrive, and the
        // two passwords are empty.
        file.readurlfile();
        const std::string err = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(ctx.UrlSettings,
                  (skv::UrlSettingsRecord{"http://d/a.gif", "ann", "", "http://n/b.gif", "", ""}));
        // Said once, naming both fields and what is wrong with the key.
        EXPECT_EQ(err.find("skv: "), 0U) << err;
        // The search starts after the first character, so a second report would be found; together
        // with the check above this means exactly one.
        EXPECT_EQ(err.find("skv: ", 1), std::string::npos) << err;
        EXPECT_NE(err.find("dpw and npw"), std::string::npos) << err;
        EXPECT_NE(err.find(c.problem), std::string::npos) << err;
        const std::string entry = skvtest::readFile(app.path() / "temp" / "message.dat");
        EXPECT_NE(entry.find(c.problem), std::string::npos) << entry;
        EXPECT_TRUE(entry.ends_with("\r\n1\r\n")) << entry;

        // Saved without being opened: the file keeps the sealed text as it was.
        file.writeurlfile();
        // The passwords in memory are empty at this point. Writing them would have wiped the
        // stored ones.
        EXPECT_EQ(skvtest::readFile(settings), stored);

        c.repairKey(keyFile());
        skv::SodiumPasswordProtector repaired(keyFile().string());
        // A new protector on the usual key reads the file that was saved while the key was
        // unusable, and both passwords come back.
        skv::UrlFile(ctx, dialogs, log, repaired).readurlfile();
        EXPECT_EQ(ctx.UrlSettings, entered);
        // Once the password has been opened, no sealed text is kept aside for it.
        EXPECT_TRUE(ctx.unopenedPasswords.dpw.empty());
    }
}

}  // namespace
