// Seek plus the five field reads of a zip-code lookup, on the full default
// zip table (SQLite) and on a 50,000-row Jet table: the first seek (which
// for Jet builds the table's lookup) and later seeks.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dbengine/dbengine.h"
#include "dbengine/jet_lookup.h"

namespace {

namespace fs = std::filesystem;

const std::string kSqliteZip = (fs::path(SKYVANE_DEFAULT_DB_DIR) / "zip.mdb").string();
const std::string kJetZip = (fs::path(SKYVANE_FIXTURES_DIR) / "jet" / "zip-large.mdb").string();

void readFive(dbengine::Recordset& rs) {
    benchmark::DoNotOptimize(dbengine::toSingle(rs.field("latitude")));
    benchmark::DoNotOptimize(dbengine::toSingle(rs.field("longitude")));
    benchmark::DoNotOptimize(dbengine::toInt16(rs.field("flooddirection")));
    benchmark::DoNotOptimize(rs.field("tidestation"));
    benchmark::DoNotOptimize(rs.field("tidestationstate"));
}

// Zip codes that each file holds, spread over the table.
std::vector<std::string> sampleZips(bool jet) {
    std::vector<std::string> zips;
    for (int i = 0; i < 64; ++i) {
        char buf[8];
        const int code = jet ? (i * 1561 + 1) | 1 : 0;  // every odd code is in zip-large.mdb
        std::snprintf(buf, sizeof buf, "%05d", code % 100000);
        zips.push_back(buf);
    }
    if (!jet)
        zips = {"33602", "97201", "04101", "00501", "10001",
                "60601", "94105", "73301", "98101", "02108"};
    return zips;
}

// A lookup as the application makes it: open, seek, read five fields, close.
void lookupOnce(const std::string& file, const std::string& zip) {
    auto db = dbengine::DBEngine::instance().openDatabase(file, false, true);
    auto rs = db->openRecordset("zips");
    rs->setIndex("zipindex");
    rs->seek("=", {zip});
    if (rs->noMatch())
        throw std::runtime_error("zip " + zip + " not found");
    readFive(*rs);
    rs->close();
    db->close();
}

// Seek and reads on an open recordset.
void laterSeeks(benchmark::State& state, const std::string& file, bool jet) {
    if (!fs::exists(file)) {
        state.SkipWithError(("missing " + file).c_str());
        return;
    }
    const auto zips = sampleZips(jet);
    auto db = dbengine::DBEngine::instance().openDatabase(file, false, true);
    auto rs = db->openRecordset("zips");
    rs->setIndex("zipindex");
    rs->seek("=", {zips[0]});
    std::size_t i = 0;
    for (auto _ : state) {
        rs->seek("=", {zips[i++ % zips.size()]});
        if (rs->noMatch())
            state.SkipWithError("zip not found");
        readFive(*rs);
    }
}

void BM_SqliteLaterSeek(benchmark::State& state) {
    laterSeeks(state, kSqliteZip, false);
}
void BM_JetLaterSeek(benchmark::State& state) {
    laterSeeks(state, kJetZip, true);
}

// Each iteration is a first seek: a fresh open of the file and, for Jet, a
// fresh lookup built by scanning the whole table.
void firstSeek(benchmark::State& state, const std::string& file, bool jet) {
    if (!fs::exists(file)) {
        state.SkipWithError(("missing " + file).c_str());
        return;
    }
    const auto zips = sampleZips(jet);
    std::size_t i = 0;
    for (auto _ : state) {
        if (jet)
            dbengine::jet::forgetLookups();
        lookupOnce(file, zips[i++ % zips.size()]);
    }
}

void BM_SqliteFirstSeek(benchmark::State& state) {
    firstSeek(state, kSqliteZip, false);
}
void BM_JetFirstSeek(benchmark::State& state) {
    firstSeek(state, kJetZip, true);
}

// A whole lookup on a file whose Jet lookup is already built.
void BM_JetOpenSeekCloseWarm(benchmark::State& state) {
    if (!fs::exists(kJetZip)) {
        state.SkipWithError("missing zip-large.mdb");
        return;
    }
    const auto zips = sampleZips(true);
    lookupOnce(kJetZip, zips[0]);
    std::size_t i = 0;
    for (auto _ : state) lookupOnce(kJetZip, zips[i++ % zips.size()]);
}

}  // namespace

BENCHMARK(BM_SqliteFirstSeek)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteLaterSeek)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JetFirstSeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JetLaterSeek)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JetOpenSeekCloseWarm)->Unit(benchmark::kMicrosecond);
