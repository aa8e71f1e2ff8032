// The Jet page file: the header page's fields of real files, page reads,
// and the files it refuses (encrypted, password-protected, unknown version,
// damaged header).

#include "dbengine/jet_page_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "db_test_util.h"
#include "jet_fixtures.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using dbengine::jet::JetPageFile;
using dbtest::raisedBy;

TEST(JetPageFile, HeaderFieldsOfRealFiles) {
    SKIP_WITHOUT(dbtest::jetSamplesDir());
    struct Case {
        fs::path file;
        bool jet3;
        std::size_t pageSize;
    };
    const Case cases[] = {
        {dbtest::jetDir() / "places.mdb", false, 4096},
        {dbtest::jetSamplesDir() / "testV1997.mdb", true, 2048},
        {dbtest::jetSamplesDir() / "overflowTestV1997.mdb", true, 2048},
        {dbtest::jetSamplesDir() / "testUnicodeCompV2003.mdb", false, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        JetPageFile file(c.file.string());
        EXPECT_EQ(file.jet3(), c.jet3);
        EXPECT_EQ(file.pageSize(), c.pageSize);
        // The file must consist of whole pages, with no partial page at its end.
        EXPECT_EQ(file.pageCount() * c.pageSize, fs::file_size(c.file));
        // All were made with the English (General) sort order on Windows-1252.
        EXPECT_EQ(file.header().codePage, 1252);
        EXPECT_EQ(file.header().sortOrder, 1033);
        EXPECT_EQ(file.header().sortVersion, 0);
        // A key of 0 means the file is not encrypted; the header test below shows that other
        // values are refused.
        EXPECT_EQ(file.header().databaseKey, 0u);
        EXPECT_FALSE(file.header().hasPassword);
    }
}

TEST(JetPageFile, ReadsPagesAsTheyLieInTheFile) {
    SKIP_WITHOUT(dbtest::jetDir());
    const fs::path path = dbtest::jetDir() / "places.mdb";
    // The expected bytes are read without the class under test, so the comparison does not depend
    // on its own reading.
    const std::string bytes = dbtest::fileBytes(path);
    JetPageFile file(path.string());
    std::vector<unsigned char> page(file.pageSize());
    // Takes in both ends of the file: page 0 is the header, which must come back still masked as
    // on disk, and pageCount() - 1 is the last page.
    for (std::uint32_t n : {0u, 2u, 37u, file.pageCount() - 1}) {
        file.readPage(n, page.data());
        EXPECT_EQ(std::memcmp(page.data(), bytes.data() + n * file.pageSize(), page.size()), 0)
            << "page " << n;
    }
    // Pages count from 0, so pageCount() itself is the first number out of range.
    const auto beyond = raisedBy([&] { file.readPage(file.pageCount(), page.data()); });
    EXPECT_EQ(beyond.number, 3049);
    EXPECT_NE(beyond.description.find("beyond the end"), std::string::npos) << beyond.description;
}

// Changes one unmasked header field of a real file and says what opening
// the result raises (0: nothing).
TEST(JetPageFile, HeaderFieldsDecideWhetherAFileOpens) {
    SKIP_WITHOUT(dbtest::jetSamplesDir());
    // An error of 0 means the changed file must still open; otherwise the message must contain the
    // text in says.
    struct Case {
        const char* label;
        fs::path source;
        std::function<void(unsigned char* header, bool jet3)> change;
        std::int32_t error;
        const char* says;
    };
    // Wraps an edit of a masked field: the first toggle uncovers the header, the second covers it
    // again, so only the edited bytes end up different.
    auto masked = [](std::function<void(unsigned char*)> edit) {
        return [edit](unsigned char* h, bool jet3) {
            dbengine::jet::toggleHeaderMask(h, jet3);
            edit(h);
            dbengine::jet::toggleHeaderMask(h, jet3);
        };
    };
    const fs::path jet4 = dbtest::jetDir() / "places.mdb";
    const fs::path jet3 = dbtest::jetSamplesDir() / "testV1997.mdb";
    // The key cases change bytes 0x3e and 0x41, so a nonzero byte at either place must count as
    // encryption. The Jet 4 password case uses ^= because that alters the byte whatever it held.
    // Version and signature are edited without the mask; 0x40 is the 64 in the message. Code page
    // 1252 is 0x04e4, and a low byte of 0x5a turns it into 0x045a, or 1114, which is refused.
    const Case cases[] = {
        {"Jet 4 with a database key", jet4, masked([](unsigned char* h) { h[0x3e] = 0x17; }), 3251,
         "encrypted"},
        {"Jet 3 with a database key", jet3, masked([](unsigned char* h) { h[0x41] = 0x01; }), 3251,
         "encrypted"},
        {"Jet 4 with a password", jet4, masked([](unsigned char* h) { h[0x42] ^= 'p'; }), 3031,
         "password"},
        {"Jet 3 with a password", jet3, masked([](unsigned char* h) { h[0x42] = 'p'; }), 3031,
         "password"},
        {"an unknown version", jet4, [](unsigned char* h, bool) { h[0x14] = 0x40; }, 3343,
         "version 64"},
        {"no Jet signature", jet4, [](unsigned char* h, bool) { h[4] = 'X'; }, 3343,
         "no Jet database"},
        {"a scrambled code page", jet4, masked([](unsigned char* h) { h[0x3c] = 0x5a; }), 3049,
         "code page"},
        {"an unset code page", jet3, masked([](unsigned char* h) { h[0x3c] = h[0x3d] = 0; }), 0,
         ""},
    };
    skvtest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string bytes = dbtest::fileBytes(c.source);
        // Points into the copy in bytes, so the edit lands in what is written out and the sample
        // file stays as it was.
        auto* header = reinterpret_cast<unsigned char*>(bytes.data());
        // Comparing the path with the Jet 3 sample tells the edit which version's mask to use.
        c.change(header, c.source == jet3);
        const fs::path file = dir.path() / "refused.mdb";
        skvtest::writeFile(file, bytes);
        // The opened file lives only inside the lambda, so it is gone before the next round writes
        // the same name.
        const auto raised = raisedBy([&] { JetPageFile open(file.string()); });
        EXPECT_EQ(raised.number, c.error) << raised.description;
        if (c.error == 0) {
            // A code page of zero is read as 1252 instead of being refused.
            EXPECT_EQ(JetPageFile(file.string()).header().codePage, 1252);
            continue;
        }
        // A refusal has to give both its reason and the path of the file.
        EXPECT_NE(raised.description.find(c.says), std::string::npos) << raised.description;
        EXPECT_NE(raised.description.find(file.string()), std::string::npos) << raised.description;
    }
}

}  // namespace
