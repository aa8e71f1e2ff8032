// The Jet reader against an independent reader: every row of every table of
// the fixtures and sample files, compared with what mdbtools' mdb-export
// prints. Where mdb-export is known to be wrong, the difference is counted
// and must be exactly the one listed, never copied into the reader.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db_test_util.h"
#include "dbengine/jet_file.h"
#include "dbengine/jet_format.h"
#include "jet_fixtures.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using dbengine::Value;
namespace jet = dbengine::jet;

// Separators no stored text holds (the samples' texts hold every control
// character).
const std::string kField = "<|F|>";
const std::string kRecord = "<|R|>\n";
const std::string kNull = "<|Null|>";
// What mdb-export prints for a date before 1899-12-30, whatever it is.
const std::string kItsEarlyDate = "1900-01-00 00:00:00";

// Runs a program and returns what it printed on stdout; nothing when it
// could not be started or failed.
std::optional<std::string> output(const std::vector<std::string>& argv) {
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buf[65536];
    ssize_t got = 0;
    while (spawned == 0 && (got = ::read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

std::vector<std::string> split(const std::string& s, const std::string& by) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = s.find(by, from)) != std::string::npos; from = at + by.size())
        parts.push_back(s.substr(from, at - from));
    parts.push_back(s.substr(from));
    return parts;
}

std::string printed(const char* format, double d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, d);
    return buf;
}

// Days since 1899-12-30 as "YYYY-MM-DD hh:mm:ss", rounded to the second.
// Before that day the whole days count back and the fraction is still the
// time of day (-1.25 is 1899-12-29 06:00).
std::string dateText(double days) {
    const auto whole = static_cast<long long>(std::trunc(days));
    long long seconds = std::llround(std::fabs(days - static_cast<double>(whole)) * 86400.0);
    long long z = whole - 25569 + 719468 + seconds / 86400;  // civil-from-days, 1970 based
    seconds %= 86400;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yoe + era * 400 + (m <= 2);
    char buf[128];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d,
                  seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

std::string hexText(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

std::string unhexed(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Both readers' text of one value, in one form: numbers of a floating type
// to the digits the type holds. mdb-export handles text and binary values
// as C strings, ending them at the first zero character or byte (and
// printing Null for a binary value that starts with one), so both sides are
// compared up to it; it prints "?" where the reader gives U+FFFD (a byte the
// code page leaves undefined), and GUIDs without their fourth hyphen.
std::string canonical(int type, const std::string& text) {
    if (text == kNull)
        return text;
    switch (type) {
        case jet::kColFloat:
            return printed("%.6g", std::strtod(text.c_str(), nullptr));
        case jet::kColDouble:
            return printed("%.12g", std::strtod(text.c_str(), nullptr));
        case jet::kColText:
        case jet::kColMemo: {
            std::string cut = text.substr(0, text.find('\0'));
            for (std::size_t at; (at = cut.find("\xEF\xBF\xBD")) != std::string::npos;)
                cut.replace(at, 3, "?");
            return cut;
        }
        case jet::kColBinary: {
            std::size_t end = 0;
            while (end + 1 < text.size() && text.compare(end, 2, "00") != 0) end += 2;
            return end == 0 ? kNull : text.substr(0, end);
        }
        case jet::kColGuid: {
            std::string digits = text;
            digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
            return digits;
        }
        default:
            return text;
    }
}

std::string ours(const jet::ColumnDesc& c, const Value& v) {
    if (dbengine::isNull(v))
        return kNull;
    switch (c.type) {
        case jet::kColBool:
            return std::get<std::int64_t>(v) != 0 ? "1" : "0";
        case jet::kColFloat:
        case jet::kColDouble:
            return canonical(c.type, printed("%.17g", std::get<double>(v)));
        case jet::kColMoney:
            return printed("%.4f", std::get<double>(v));
        case jet::kColDateTime:
            return dateText(std::get<double>(v));
        case jet::kColBinary:
            return canonical(c.type, hexText(std::get<std::string>(v)));
        case jet::kColOle:
            return hexText(std::get<std::string>(v));
        default:
            return canonical(c.type, dbengine::toText(v));
    }
}

struct Comparison {
    std::size_t rows = 0;
    std::size_t emptyAsNull = 0;  // cells mdb-export prints as Null that hold ""
    std::size_t earlyDates = 0;   // dates before 1899-12-30, which mdb-export cannot print
    std::vector<std::string> onlyOurs;
    std::vector<std::string> onlyTheirs;
};

Comparison compareTable(const fs::path& file, jet::JetFile& db, const std::string& name) {
    Comparison result;
    const auto exported = output({"mdb-export", "-Q", "-b", "hex", "-T", "%Y-%m-%d %H:%M:%S", "-0",
                                  kNull, "-d", kField, "-R", kRecord, file.string(), name});
    if (!exported) {
        ADD_FAILURE() << "mdb-export failed on " << name;
        return result;
    }
    std::vector<std::string> records = split(*exported, kRecord);
    if (!records.empty() && records.back().empty())
        records.pop_back();
    if (records.empty()) {
        ADD_FAILURE() << "mdb-export printed nothing for " << name;
        return result;
    }
    jet::JetTable table(db, name);
    const auto header = split(records.at(0), kField);
    std::vector<std::size_t> wanted;
    for (const auto& column : header) {
        const auto& cols = table.columns();
        const auto at = std::find_if(cols.begin(), cols.end(),
                                     [&](const jet::ColumnDesc& c) { return c.name == column; });
        if (at == cols.end()) {
            ADD_FAILURE() << name << ": the reader has no column " << column;
            return result;
        }
        wanted.push_back(static_cast<std::size_t>(at - cols.begin()));
    }
    std::vector<std::vector<std::string>> theirs;
    for (std::size_t r = 1; r < records.size(); ++r) {
        auto fields = split(records[r], kField);
        if (fields.size() != wanted.size()) {
            ADD_FAILURE() << name << ": mdb-export record " << r << " has " << fields.size()
                          << " fields";
            return result;
        }
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const int type = table.columns()[wanted[k]].type;
            if (type == jet::kColGuid && fields[k] != kNull)
                fields[k] = unhexed(fields[k]);
            fields[k] = canonical(type, fields[k]);
        }
        theirs.push_back(std::move(fields));
    }
    std::vector<std::vector<std::string>> mine;
    table.scan(wanted, [&](const jet::RowRef&, const std::vector<Value>& values) {
        std::vector<std::string> row;
        for (std::size_t k = 0; k < values.size(); ++k)
            row.push_back(ours(table.columns()[wanted[k]], values[k]));
        mine.push_back(std::move(row));
    });
    result.rows = mine.size();
    // mdb-export prints the empty text as Null, every date before 1899-12-30
    // alike, and type 0x11 (binary data of Access's own tables) not at all:
    // those cells are counted and then left out of the comparison.
    auto mend = [&](std::vector<std::string>& row, bool count) {
        for (std::size_t k = 0; k < row.size(); ++k) {
            const int type = table.columns()[wanted[k]].type;
            if (type == 0x11)
                row[k] = kNull;
            if (row[k].empty() && (type == jet::kColText || type == jet::kColMemo)) {
                row[k] = kNull;
                result.emptyAsNull += count;
            }
            if (type == jet::kColDateTime && (row[k] < "1899-12-30" || row[k] == kItsEarlyDate)) {
                row[k] = kItsEarlyDate;
                result.earlyDates += count;
            }
        }
    };
    for (auto& row : mine) mend(row, true);
    for (auto& row : theirs) mend(row, false);
    // Rows are compared as sets: mdb-export lists a moved row where its data
    // lies, the reader where the table's row directory keeps it.
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    auto joined = [](const std::vector<std::string>& row) {
        std::string s;
        for (const auto& f : row) s += f + " | ";
        return s;
    };
    std::vector<std::vector<std::string>> onlyMine;
    std::vector<std::vector<std::string>> onlyTheirs;
    std::set_difference(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                        std::back_inserter(onlyMine));
    std::set_difference(theirs.begin(), theirs.end(), mine.begin(), mine.end(),
                        std::back_inserter(onlyTheirs));
    for (const auto& row : onlyMine) result.onlyOurs.push_back(joined(row));
    for (const auto& row : onlyTheirs) result.onlyTheirs.push_back(joined(row));
    return result;
}

// Where mdb-export is known to be wrong, per table: text cells holding ""
// that it prints as Null, and dates before 1899-12-30.
struct Known {
    std::size_t emptyAsNull = 0;
    std::size_t earlyDates = 0;
};

TEST(JetReaderAgainstMdbExport, EveryRowOfEveryTable) {
    SKIP_WITHOUT(dbtest::jetSamplesDir());
    if (!output({"mdb-export", "--version"}))
        GTEST_SKIP() << "mdb-export is not installed (Debian package mdbtools)";
    struct Case {
        const char* file;  // relative to the fixtures folder
        const char* shows;
        std::map<std::string, Known> known;
    };
    const Case cases[] = {
        {"jet/places.mdb", "Jet 4 UCS-2 text, a two-level index, Null tide stations", {}},
        {"jet/userdb.mdb", "Jet 4, Null against empty text", {{"user preferences", {4, 0}}}},
        {"jet/zip.mdb", "Jet 4, rows over several pages", {}},
        {"jet-samples/testV1997.mdb",
         "Jet 3 cp1252 text, every number type, dates, a definition over two pages",
         {}},
        {"jet-samples/indexTestV1997.mdb", "Jet 3, multi-page indexes, deleted rows", {}},
        {"jet-samples/compIndexTestV1997.mdb", "Jet 3 compound indexes", {}},
        {"jet-samples/testIndexCodesV1997.mdb",
         "Jet 3 text of every character, GUIDs, early dates, moved rows",
         {{"Table6", {0, 5}}, {"Table6_desc", {0, 5}}}},
        {"jet-samples/overflowTestV1997.mdb", "Jet 3 overflow rows", {}},
        {"jet-samples/indexTestV2000.mdb", "Jet 4 multi-page indexes, a moved row", {}},
        {"jet-samples/compIndexTestV2000.mdb", "Jet 4 compound indexes", {}},
        {"jet-samples/overflowTestV2000.mdb", "Jet 4 overflow rows", {}},
        {"jet-samples/testIndexPropertiesV2000.mdb", "Jet 4 Null in indexed columns", {}},
        {"jet-samples/testUnicodeCompV2003.mdb", "Jet 4 compressed and full UCS-2", {}},
    };
    for (const auto& c : cases) {
        const fs::path file = fs::path(SKYVANE_FIXTURES_DIR) / c.file;
        SCOPED_TRACE(std::string(c.file) + ": " + c.shows);
        jet::JetFile db(file.string());
        std::size_t rows = 0;
        for (const auto& name : db.tableNames()) {
            SCOPED_TRACE(name);
            const Comparison got = compareTable(file, db, name);
            rows += got.rows;
            const auto listed = c.known.find(name);
            const Known known = listed == c.known.end() ? Known{} : listed->second;
            EXPECT_EQ(got.emptyAsNull, known.emptyAsNull);
            EXPECT_EQ(got.earlyDates, known.earlyDates);
            for (const auto& row : got.onlyOurs) ADD_FAILURE() << "only the reader has " << row;
            for (const auto& row : got.onlyTheirs) ADD_FAILURE() << "only mdb-export has " << row;
        }
        EXPECT_GT(rows, 0u);
    }
}

// A row whose directory entry carries 0x8000 alone is deleted (a moved
// row's data carries it too, and is read through its pointer only).
// mdb-export takes 0x8000 for "read here" and prints the row again.
TEST(JetReaderAgainstMdbExport, ARowMarkedDeletedIsGoneWhereMdbExportStillPrintsIt) {
    SKIP_WITHOUT(dbtest::jetDir());
    if (!output({"mdb-export", "--version"}))
        GTEST_SKIP() << "mdb-export is not installed (Debian package mdbtools)";
    const fs::path source = dbtest::jetDir() / "places.mdb";
    jet::RowRef gone;
    std::size_t before = 0;
    {
        jet::JetFile db(source.string());
        jet::JetTable counties(db, "counties");
        counties.scan({0, 1}, [&](const jet::RowRef& ref, const std::vector<Value>& v) {
            ++before;
            if (dbengine::toText(v[0]) == "Dade County" && dbengine::toText(v[1]) == "GA")
                gone = ref;
        });
        ASSERT_NE(gone.page, 0u);
    }
    std::string bytes = dbtest::fileBytes(source);
    const std::size_t entry = gone.page * 4096 + 12 + 2 + 2 * gone.row;
    bytes[entry + 1] = static_cast<char>(bytes[entry + 1] | 0x80);
    skvtest::TempDir dir;
    const fs::path file = dir.path() / "places.mdb";
    skvtest::writeFile(file, bytes);

    jet::JetFile db(file.string());
    const Comparison got = compareTable(file, db, "counties");
    EXPECT_EQ(got.rows, before - 1);
    EXPECT_TRUE(got.onlyOurs.empty());
    ASSERT_EQ(got.onlyTheirs.size(), 1u);
    EXPECT_EQ(got.onlyTheirs[0].rfind("Dade County | GA | 83 | ", 0), 0u) << got.onlyTheirs[0];
}

}  // namespace
