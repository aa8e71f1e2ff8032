// The program's one engine object and the choice of store.

#include <atomic>

#include "dbengine.h"
#include "store.h"

namespace dbengine {

namespace {
std::atomic<std::uint64_t> generation{0};
}  // namespace

std::uint64_t refreshGeneration() {
    return generation.load();
}

DBEngine& DBEngine::instance() {
    static DBEngine engine;
    return engine;
}

std::unique_ptr<Database> DBEngine::openDatabase(const std::string& path, bool exclusive,
                                                 bool readOnly) {
    switch (probeStore(path)) {
        case StoreKind::Sqlite:
            return openSqliteDatabase(path, exclusive, readOnly);
        case StoreKind::Jet:
            return openJetDatabase(path, exclusive, readOnly);
    }
    return nullptr;  // not reached: probeStore raises for anything else
}

void DBEngine::idle(int option) {
    // Only the refresh-cache option has work to do: SQLite reads the file
    // afresh in each transaction, Jet databases reopen their file.
    if (option & kDbRefreshCache)
        generation.fetch_add(1);
}

}  // namespace dbengine
