#pragma once
// What the engine front needs from its stores. Internal to the engine.

#include <cstdint>
#include <memory>
#include <string>

#include "dbengine.h"

namespace dbengine {

enum class StoreKind { Sqlite, Jet };

// Decides the store from the file's first bytes. Raises 3024 for a missing
// file, 3051 for a folder or an unreadable file, 3343 for a file that is
// neither a SQLite nor a Jet database.
StoreKind probeStore(const std::string& path);

std::unique_ptr<Database> openSqliteDatabase(const std::string& path, bool exclusive,
                                             bool readOnly);
std::unique_ptr<Database> openJetDatabase(const std::string& path, bool exclusive, bool readOnly);

// Grows each time Idle refreshes the cache; Jet databases reopen their file
// when they see it change.
std::uint64_t refreshGeneration();

}  // namespace dbengine
