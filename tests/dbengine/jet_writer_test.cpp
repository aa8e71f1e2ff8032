// The careful Jet row update: a copy of a fixture is changed through the
// engine, then read by the engine, by mdb-export and by the index check;
// each refusal leaves the file byte-identical with no copy beside it; a
// crash before the rename leaves the original.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "db_test_util.h"
#include "dbengine/dbengine.h"
#include "dbengine/jet_file.h"
#include "dbengine/jet_header.h"
#include "dbengine/jet_index_check.h"
#include "dbengine/jet_row_writer.h"
#include "jet_fixtures.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using dbengine::DBEngine;
using dbengine::Value;
using dbtest::raisedBy;
namespace jet = dbengine::jet;

std::vector<std::string> exportLines(const fs::path& file, const std::string& table) {
    const std::string cmd = "mdb-export '" + file.string() + "' '" + table + "'";
    std::vector<std::string> lines;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr)
        return lines;
    std::string line;
    for (int c; (c = std::fgetc(p)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    ::pclose(p);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The rows as the mdb-reader package from the npm registry reads them (one
// JSON line each), sorted: a reader written without any of this engine's code.
std::vector<std::string> mdbReaderLines(const fs::path& file, const std::string& table) {
    const fs::path dir = fs::path(SKYVANE_SOURCE_DIR) / "tests" / "support" / "mdb_reader";
    if (!fs::exists(dir / "node_modules" / "mdb-reader"))
        ADD_FAILURE() << "mdb-reader is not installed in " << dir << " (run scripts/install-deps)";
    const std::string cmd =
        "node '" + (dir / "read_table.mjs").string() + "' '" + file.string() + "' '" + table + "'";
    std::vector<std::string> lines;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr)
        return lines;
    std::string line;
    for (int c; (c = std::fgetc(p)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    EXPECT_EQ(::pclose(p), 0) << cmd;
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> only(const std::vector<std::string>& a,
                              const std::vector<std::string>& b) {
    std::vector<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

std::vector<std::string> indexProblems(const fs::path& file, const std::string& table) {
    jet::JetFile f(file.string());
    return jet::checkTableIndexes(f.pages(), jet::readTableLayout(f, table));
}

std::size_t filesIn(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

std::set<std::uint32_t> changedPages(const std::string& a, const std::string& b, std::size_t size) {
    std::set<std::uint32_t> out;
    for (std::size_t at = 0; at < std::min(a.size(), b.size()); at += size) {
        if (a.compare(at, size, b, at, size) != 0)
            out.insert(static_cast<std::uint32_t>(at / size));
    }
    return out;
}

// Seek on `index` and change the record found.
void change(const fs::path& file, const std::string& table, const std::string& index,
            const std::vector<std::string>& keys,
            const std::vector<std::pair<std::string, Value>>& values) {
    auto db = DBEngine::instance().openDatabase(file.string(), false, false);
    auto rs = db->openRecordset(table);
    rs->setIndex(index);
    rs->seek("=", keys);
    ASSERT_FALSE(rs->noMatch());
    rs->edit();
    for (const auto& [name, value] : values) rs->setField(name, value);
    rs->update();
    rs->close();
    db->close();
}

std::optional<std::int64_t> seekNumber(const fs::path& file, const std::string& table,
                                       const std::string& index,
                                       const std::vector<std::string>& keys,
                                       const std::string& column) {
    auto db = DBEngine::instance().openDatabase(file.string(), false, true);
    auto rs = db->openRecordset(table);
    rs->setIndex(index);
    rs->seek("=", keys);
    if (rs->noMatch())
        return std::nullopt;
    return dbengine::toInt16(rs->field(column));
}

TEST(JetWriter, TheCountyIsCorrectedInPlaceOnTwoPagesAndReadsBackEverywhere) {
    SKIP_WITHOUT(dbtest::jetDir());
    skvtest::TempDir dir;
    const fs::path file = dir.path() / "places.mdb";
    fs::copy_file(dbtest::jetDir() / "places.mdb", file);
    const std::string before = dbtest::fileBytes(file);
    const auto exportBefore = exportLines(file, "counties");
    ASSERT_EQ(exportBefore.size(), 156u);
    const auto secondBefore = mdbReaderLines(file, "counties");
    ASSERT_EQ(secondBefore.size(), 155u);

    change(file, "counties", "primarykey", {"Dade County", "FL"},
           {{"name", Value{std::string("Miami Dade County")}}, {"countyfips", Value{86}}});

    const std::string after = dbtest::fileBytes(file);
    EXPECT_EQ(changedPages(before, after, 4096), (std::set<std::uint32_t>{36, 37}));
    EXPECT_EQ(indexProblems(file, "counties"), std::vector<std::string>{});
    const auto exportAfter = exportLines(file, "counties");
    ASSERT_EQ(only(exportBefore, exportAfter).size(), 1u);
    ASSERT_EQ(only(exportAfter, exportBefore).size(), 1u);
    EXPECT_EQ(only(exportBefore, exportAfter)[0].rfind("\"Dade County\",\"FL\",25,", 0), 0u);
    EXPECT_EQ(only(exportAfter, exportBefore)[0].rfind("\"Miami Dade County\",\"FL\",86,", 0), 0u);
    const auto secondAfter = mdbReaderLines(file, "counties");
    ASSERT_EQ(only(secondBefore, secondAfter).size(), 1u);
    ASSERT_EQ(only(secondAfter, secondBefore).size(), 1u);
    EXPECT_EQ(only(secondAfter, secondBefore)[0].rfind(
                  "{\"name\":\"Miami Dade County\",\"state\":\"FL\",\"countyfips\":86,", 0),
              0u)
        << only(secondAfter, secondBefore)[0];
    EXPECT_EQ(seekNumber(file, "counties", "primarykey", {"Miami Dade County", "FL"}, "countyfips"),
              86);
    EXPECT_EQ(seekNumber(file, "counties", "primarykey", {"Dade County", "FL"}, "countyfips"),
              std::nullopt);
    EXPECT_EQ(seekNumber(file, "counties", "primarykey", {"Dade County", "GA"}, "countyfips"), 83);
    // The first original is kept beside it, and never replaced later.
    EXPECT_EQ(dbtest::fileBytes(dir.path() / "places.mdb.orig"), before);
    change(file, "counties", "primarykey", {"Miami Dade County", "FL"},
           {{"countyfips", Value{87}}});
    EXPECT_EQ(dbtest::fileBytes(dir.path() / "places.mdb.orig"), before);
    EXPECT_EQ(filesIn(dir.path()), 2u);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u) << "the copied fixture's mode is kept";
}

TEST(JetWriter, ARowThatOutgrowsItsPageMovesToAnotherPageOfTheTable) {
    SKIP_WITHOUT(dbtest::jetDir());
    skvtest::TempDir dir;
    const fs::path file = dir.path() / "places.mdb";
    fs::copy_file(dbtest::jetDir() / "places.mdb", file);
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    const std::string before = dbtest::fileBytes(file);
    const std::string longName = "Dade County of the Everglades and the Keys";
    change(file, "counties", "primarykey", {"Dade County", "FL"},
           {{"name", Value{longName}}, {"tidestation", Value{std::string("Key West Harbor")}}});
    const std::string after = dbtest::fileBytes(file);
    // Page 37 (now a pointer), page 40 (the data, the only page with room), leaf 36.
    EXPECT_EQ(changedPages(before, after, 4096), (std::set<std::uint32_t>{36, 37, 40}));
    EXPECT_EQ(indexProblems(file, "counties"), std::vector<std::string>{});
    auto db = DBEngine::instance().openDatabase(file.string(), false, true);
    auto rs = db->openRecordset("counties");
    rs->setIndex("primarykey");
    rs->seek("=", {longName, "FL"});
    ASSERT_FALSE(rs->noMatch());
    EXPECT_EQ(dbengine::toText(rs->field("tidestation")), "Key West Harbor");
    EXPECT_EQ(dbengine::toInt16(rs->field("countyfips")), 25);
    rs->close();
    db->close();
    // The moved row is changed again through the pointer at its old place.
    change(file, "counties", "primarykey", {longName, "FL"}, {{"countyfips", Value{99}}});
    EXPECT_EQ(seekNumber(file, "counties", "primarykey", {longName, "FL"}, "countyfips"), 99);
    EXPECT_EQ(indexProblems(file, "counties"), std::vector<std::string>{});
}

// A Jet 3 table written by Access itself: the first table with a
// single-level index on one text column gets a longer text in a row.
TEST(JetWriter, AJet3RowOfATableWithATextIndexTakesALongerText) {
    SKIP_WITHOUT(dbtest::jetSamplesDir());
    skvtest::TempDir dir;
    const fs::path file = dir.path() / "testV1997.mdb";
    fs::copy_file(dbtest::jetSamplesDir() / "testV1997.mdb", file);
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    std::string table, index, column, oldText;
    {
        jet::JetFile reader(file.string());
        for (const std::string& name : reader.tableNames()) {
            if (!table.empty() || name.rfind("MSys", 0) == 0)
                continue;
            const jet::TableLayout layout = jet::readTableLayout(reader, name);
            for (const jet::RealIndex& real : layout.indexes) {
                const jet::LayoutColumn* c =
                    real.keys.size() == 1 ? layout.column(real.keys[0].number) : nullptr;
                if (c == nullptr || c->type != jet::kTypeText || !table.empty() ||
                    jet::readPage(reader.pages(), real.rootPage)[0] != jet::kPageIndexLeaf)
                    continue;
                jet::forEachLiveRow(
                    reader.pages(), layout, [&](const jet::RowId&, const std::string& row) {
                        const Value v =
                            jet::columnValue(jet::layoutOf(reader.pages()), layout, row, *c);
                        const auto* t = std::get_if<std::string>(&v);
                        if (t == nullptr || t->empty() || t->size() > 30 ||
                            t->find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVW"
                                                 "XYZ0123456789 ") != std::string::npos)
                            return true;
                        table = name;
                        index = real.name;
                        column = c->name;
                        oldText = *t;
                        return false;
                    });
            }
        }
    }
    ASSERT_FALSE(table.empty()) << "no Jet 3 table with a text index in the sample";
    const std::string newText = oldText + " and a longer text";
    const auto exportBefore = exportLines(file, table);
    const auto secondBefore = mdbReaderLines(file, table);
    change(file, table, index, {oldText}, {{column, Value{newText}}});
    EXPECT_EQ(indexProblems(file, table), std::vector<std::string>{});
    const auto exportAfter = exportLines(file, table);
    ASSERT_EQ(only(exportBefore, exportAfter).size(), 1u) << table;
    ASSERT_EQ(only(exportAfter, exportBefore).size(), 1u) << table;
    EXPECT_NE(only(exportAfter, exportBefore)[0].find(newText), std::string::npos);
    const auto secondAfter = mdbReaderLines(file, table);
    ASSERT_EQ(only(secondBefore, secondAfter).size(), 1u);
    ASSERT_EQ(only(secondAfter, secondBefore).size(), 1u);
    EXPECT_NE(only(secondAfter, secondBefore)[0].find(newText), std::string::npos);
    auto db = DBEngine::instance().openDatabase(file.string(), false, true);
    auto rs = db->openRecordset(table);
    rs->setIndex(index);
    rs->seek("=", {newText});
    ASSERT_FALSE(rs->noMatch());
    EXPECT_EQ(dbengine::toText(rs->field(column)), newText);
}

// Changes a county through the engine; what it raised.
dbtest::Raised tryCounty(const fs::path& file, const std::vector<std::string>& keys,
                         const std::vector<std::pair<std::string, Value>>& values) {
    return raisedBy([&] {
        auto db = DBEngine::instance().openDatabase(file.string(), false, false);
        auto rs = db->openRecordset("counties");
        rs->setIndex("primarykey");
        rs->seek("=", keys);
        rs->edit();
        for (const auto& [column, value] : values) rs->setField(column, value);
        rs->update();
    });
}

std::string filler(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "County%04d", i);
    return name;
}

struct Refusal {
    const char* label;
    std::function<void(const fs::path& file)> prepare;
    std::vector<std::string> keys;
    std::vector<std::pair<std::string, Value>> values;
    std::int32_t number;
    const char* mentions;
};

TEST(JetWriter, RefusalsLeaveTheFileByteIdenticalAndNoCopyBehind) {
    SKIP_WITHOUT(dbtest::jetDir());
    const auto name = [](const char* s) {
        return std::make_pair(std::string("name"), Value{std::string(s)});
    };
    const Refusal cases[] = {
        {"hyphenated name",
         nullptr,
         {"Dade County", "FL"},
         {name("Miami-Dade County")},
         3251,
         "character"},
        {"duplicate key",
         nullptr,
         {"Dade County", "FL"},
         {name("Hillsborough County")},
         3022,
         "duplicate"},
        {"lock file beside it",
         [](const fs::path& f) { skvtest::writeFile(f.parent_path() / "places.ldb", ""); },
         {"Dade County", "FL"},
         {name("Miami Dade County")},
         3260,
         "places.ldb"},
        {"encrypted file",
         [](const fs::path& f) {
             std::string bytes = dbtest::fileBytes(f);
             auto* header = reinterpret_cast<unsigned char*>(bytes.data());
             jet::toggleHeaderMask(header, false);
             header[0x3e] = 0x5a;  // a database key: the pages are encrypted
             jet::toggleHeaderMask(header, false);
             skvtest::writeFile(f, bytes);
         },
         {"Dade County", "FL"},
         {name("Miami Dade County")},
         3251,
         "encrypted"},
        {"index leaf without room",
         // Longer names fill the single leaf (189 bytes free, +39 a name).
         [&](const fs::path& f) {
             for (int i = 1; i <= 4; ++i) {
                 const auto r = tryCounty(
                     f, {filler(i), "ZZ"},
                     {name((filler(i) + " of a long name to fill the leafxxxxxxxx").c_str())});
                 ASSERT_EQ(r.number, 0) << r.description;
             }
         },
         {"County0005", "ZZ"},
         {name("County0005 of a long name to fill the leafxxxxxxxx")},
         3251,
         "no room"},
        {"no data page with room",
         // Longer tide stations move rows to page 40 until it is full.
         [&](const fs::path& f) {
             int i = 1;
             while (i < 100 &&
                    tryCounty(f, {filler(i), "ZZ"}, {{"tidestation", Value{std::string(50, 'k')}}})
                            .number == 0)
                 ++i;
             ASSERT_LT(i, 100);
         },
         {"County0120", "ZZ"},
         {{"tidestation", Value{std::string(50, 'k')}}},
         3047,
         "no other page"},
        {"text longer than the field",
         nullptr,
         {"Dade County", "FL"},
         {name("Dade County of a name far longer than the fifty characters allowed")},
         3163,
         "longer"},
        {"16-bit overflow",
         nullptr,
         {"Dade County", "FL"},
         {{"countyfips", Value{std::int64_t{70000}}}},
         3464,
         "whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        skvtest::TempDir dir;
        const fs::path file = dir.path() / "places.mdb";
        fs::copy_file(dbtest::jetDir() / "places.mdb", file);
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
        if (c.prepare)
            c.prepare(file);
        const std::string before = dbtest::fileBytes(file);
        const std::size_t files = filesIn(dir.path());
        const auto raised = raisedBy([&] {
            auto db = DBEngine::instance().openDatabase(file.string(), false, false);
            auto rs = db->openRecordset("counties");
            rs->setIndex("primarykey");
            rs->seek("=", c.keys);
            rs->edit();
            for (const auto& [column, value] : c.values) rs->setField(column, value);
            rs->update();
        });
        EXPECT_EQ(raised.number, c.number) << raised.description;
        EXPECT_NE(raised.description.find(c.mentions), std::string::npos) << raised.description;
        EXPECT_EQ(dbtest::fileBytes(file), before);
        EXPECT_EQ(filesIn(dir.path()), files);
    }
}

// The cities index has two leaves; "Town0098" ZZ is the first leaf's last
// entry, of which the root holds a copy. Changing it would change the root.
TEST(JetWriter, AChangedParentEntryIsRefusedAndAnEntryBesideItIsNot) {
    SKIP_WITHOUT(dbtest::jetDir());
    skvtest::TempDir dir;
    const fs::path file = dir.path() / "places.mdb";
    fs::copy_file(dbtest::jetDir() / "places.mdb", file);
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    const std::string before = dbtest::fileBytes(file);
    const auto refused = raisedBy([&] {
        change(file, "cities", "Primarykey", {"Town0098", "ZZ"},
               {{"name", Value{std::string("Town0098B")}}});
    });
    EXPECT_EQ(refused.number, 3251) << refused.description;
    EXPECT_NE(refused.description.find("parent"), std::string::npos) << refused.description;
    EXPECT_EQ(dbtest::fileBytes(file), before);
    EXPECT_EQ(filesIn(dir.path()), 1u);
    // Just after it, the new entry goes first into the tail leaf.
    change(file, "cities", "Primarykey", {"Town0150", "ZZ"},
           {{"name", Value{std::string("Town0098B")}}});
    EXPECT_EQ(indexProblems(file, "cities"), std::vector<std::string>{});
    EXPECT_EQ(changedPages(before, dbtest::fileBytes(file), 4096).count(26), 0u);
}

TEST(JetWriter, ACrashBeforeTheRenameLeavesTheOriginalIntact) {
    SKIP_WITHOUT(dbtest::jetDir());
    skvtest::TempDir dir;
    const fs::path file = dir.path() / "places.mdb";
    fs::copy_file(dbtest::jetDir() / "places.mdb", file);
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    const std::string before = dbtest::fileBytes(file);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        jet::WriteHooks hooks;
        hooks.beforeReplace = [](const std::string&) { ::raise(SIGKILL); };
        try {
            jet::updateJetRow(file.string(), "counties", 37, 0,
                              {{"name", Value{std::string("Miami Dade County")}}}, hooks);
        } catch (...) {
        }
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was to die before the rename";
    EXPECT_EQ(dbtest::fileBytes(file), before);
    EXPECT_EQ(seekNumber(file, "counties", "primarykey", {"Dade County", "FL"}, "countyfips"), 25);
    // The next run replaces the half-done copy and succeeds.
    change(file, "counties", "primarykey", {"Dade County", "FL"},
           {{"name", Value{std::string("Miami Dade County")}}});
    EXPECT_EQ(indexProblems(file, "counties"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dir.path() / "places.mdb.writing"));
}

}  // namespace
