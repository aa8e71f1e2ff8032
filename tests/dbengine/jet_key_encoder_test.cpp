// The General sort-order key encoder against the index entries the real
// engine (Access samples) and an independent library (the application's
// fixtures) wrote: every entry whose row holds only plain characters is
// re-encoded from its row, byte for byte. Rows are also split and joined
// again unchanged, the writer's row layout.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "dbengine/jet_file.h"
#include "dbengine/jet_index_keys.h"
#include "dbengine/jet_index_tree.h"
#include "dbengine/jet_rows.h"
#include "dbengine/jet_sort_key.h"
#include "jet_fixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace dbengine::jet;

// Running totals over the files of one Jet version. Only the first mismatch is kept as text, for
// the failure message.
struct Tally {
    int compared = 0;
    int mismatched = 0;
    int rowsRejoined = 0;
    std::string firstMismatch;
};

// Works in two passes per table. The first splits the live rows and files them under their row id
// bytes; the second walks the leaf entries of each index, finds the row each entry points to and
// encodes its key again from the row's fields.
void checkFile(const fs::path& path, Tally& tally) {
    dbengine::jet::JetFile reader(path.string());
    const JetPageFile& file = reader.pages();
    for (const std::string& name : reader.tableNames()) {
        const TableLayout table = readTableLayout(reader, name);
        std::map<std::string, RowFields> rows;
        forEachLiveRow(file, table, [&](const RowId& id, const std::string& bytes) {
            auto fields = splitRow(layoutOf(file), table, bytes);
            EXPECT_TRUE(fields) << path << " " << name;
            if (!fields)
                return true;
            // Joined again, the row splits into the same fields (some
            // writers leave slack before the offset table; joined rows have none).
            const auto again = joinRow(layoutOf(file), *fields);
            if (again) {
                const auto resplit = splitRow(layoutOf(file), table, *again);
                EXPECT_TRUE(resplit && resplit->fixedPart == fields->fixedPart &&
                            resplit->variable == fields->variable &&
                            resplit->nullMask == fields->nullMask)
                    << path << " " << name << " row " << int(id.row);
                // Adds 1 for a byte-identical row and 0 otherwise. A difference is no failure
                // here, because slack in the stored row is lost on joining.
                tally.rowsRejoined += *again == bytes;
            }
            // The fields are moved into the map, so the comparisons above have to come first.
            rows.emplace(rowIdBytes(id.page, id.row), std::move(*fields));
            return true;
        });
        for (const RealIndex& index : table.indexes) {
            std::vector<std::string> problems;
            const auto leaves = indexLeaves(
                layoutOf(file), [&](std::uint32_t n) { return readPage(file, n); },
                file.pageCount(), index.rootPage, problems);
            EXPECT_EQ(problems, std::vector<std::string>{}) << path << " " << name;
            for (const Leaf& leaf : leaves) {
                for (const std::string& e : leaf.content.entries) {
                    // An entry is the key followed by a row id of kEntryRowIdSize bytes. That tail
                    // has the same form as the map's keys, so it can be looked up directly.
                    const auto row = rows.find(e.substr(e.size() - kEntryRowIdSize));
                    if (row == rows.end())
                        continue;
                    const RowKey key = rowKey(layoutOf(file), table, index, row->second);
                    // Keys the encoder declines are left out of the count; the minimum demanded by
                    // the test keeps a run that skips nearly everything from passing.
                    if (key.problem != KeyProblem::None)
                        continue;
                    ++tally.compared;
                    if (key.bytes != e.substr(0, e.size() - kEntryRowIdSize)) {
                        ++tally.mismatched;
                        if (tally.firstMismatch.empty())
                            tally.firstMismatch = path.filename().string() + " " + name + " " +
                                                  index.name + " key " + key.bytes;
                    }
                }
            }
        }
    }
}

TEST(JetKeyEncoder, StoredEntriesAreReEncodedByteForByte) {
    SKIP_WITHOUT(dbtest::jetSamplesDir());
    // Tallies are kept apart by version, so that many good entries of one cannot hide too few of
    // the other.
    std::map<bool, Tally> byVersion;  // true: Jet 3
    for (const fs::path& dir : {dbtest::jetDir(), dbtest::jetSamplesDir()}) {
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().extension() != ".mdb")
                continue;
            SCOPED_TRACE(e.path().filename().string());
            const bool jet3 = JetPageFile(e.path().string()).jet3();
            checkFile(e.path(), byVersion[jet3]);
        }
    }
    for (const auto& [jet3, tally] : byVersion) {
        SCOPED_TRACE(jet3 ? "Jet 3" : "Jet 4");
        EXPECT_GT(tally.compared, 500);
        EXPECT_GT(tally.rowsRejoined, 500);
        EXPECT_EQ(tally.mismatched, 0) << "first in " << tally.firstMismatch;
    }
}

TEST(JetKeyEncoder, PlainCharactersOnlyAndTheVersionsTerminators) {
    // The flag 7f comes first, then one code per letter (D and d are both 4f), then the terminator
    // 01 00; the Jet 3 form below ends in 00 alone. The explicit lengths are needed because a
    // string built from the bare literal would stop at the zero byte.
    EXPECT_EQ(generalTextKey(u"Dade", false, true), std::string("\x7f\x4f\x4a\x4f\x51\x01\x00", 7));
    EXPECT_EQ(generalTextKey(u"dade", true, true), std::string("\x7f\x64\x60\x64\x66\x00", 6));
    // Descending columns invert flag and codes.
    EXPECT_EQ(generalTextKey(u"A", true, false), std::string("\x80\x9f\xff", 3));
    for (const char16_t* notPlain : {u"Miami-Dade", u"O'Brien", u"D\u00e9j\u00e0"})
        EXPECT_EQ(generalTextKey(notPlain, false, true), std::nullopt);
    EXPECT_EQ(generalTextKey(u"D\u00e9j\u00e0", true, true), std::nullopt);
    // Integers are stored high byte first with the sign bit flipped, so that comparing bytes gives
    // numeric order: 86 is 0056 and becomes 80 56, -1 is ffff and becomes 7f ff, which sorts
    // before it.
    EXPECT_EQ(integerKey(86, 2, true), std::string("\x7f\x80\x56", 3));
    EXPECT_EQ(integerKey(-1, 2, true), std::string("\x7f\x7f\xff", 3));
}

}  // namespace
