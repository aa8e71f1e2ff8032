// libFuzzer entry point for the Jet reader: the input is taken as a whole
// .mdb file; every table is opened, scanned and sought through each index.
// The engine must answer with its errors, never crash, hang or leak.
// Build and run with tools/fuzz/run.sh (not part of the test suite).

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "dbengine/dbengine.h"
#include "dbengine/jet_file.h"
#include "dbengine/jet_lookup.h"
#include "runtime/runtime_error.h"

namespace {

void exercise(const std::string& path) {
    // The store is chosen by content, as for any opened file.
    auto db = dbengine::DBEngine::instance().openDatabase(path, false, true);
    dbengine::jet::JetFile file(path);
    for (const std::string& name : file.tableNames()) {
        try {
            dbengine::jet::JetTable table(file, name);
            std::vector<std::size_t> all;
            for (std::size_t i = 0; i < table.columns().size(); ++i) all.push_back(i);
            table.scan(all,
                       [](const dbengine::jet::RowRef&, const std::vector<dbengine::Value>&) {});
            auto rs = db->openRecordset(name);
            for (const auto& index : table.indexes()) {
                try {
                    rs->setIndex(index.name);
                    rs->seek("=", std::vector<std::string>(index.keyColumns.size(), "1"));
                    if (!rs->noMatch())
                        rs->field(table.columns().front().name);
                } catch (const rt::RuntimeError&) {
                }
            }
        } catch (const rt::RuntimeError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("fuzz.mdb", 0);
    if (fd < 0)
        return 0;
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        try {
            exercise("/proc/self/fd/" + std::to_string(fd));
        } catch (const rt::RuntimeError&) {
        }
    }
    dbengine::jet::forgetLookups();
    close(fd);
    return 0;
}
