/*
 * Builds one index of places from three tables in two database files. A list of sources drives a
 * single loop that turns rows into places and counts those it cannot use. A table that fails costs
 * a warning and the rest of its own rows, while the others are still read.
 */
#include "place_source.h"

#include "dbengine/table_access.h"
#include "runtime/runtime_error.h"

namespace skv {

namespace {

// Names come from a file: control characters never reach the window.
std::string plain(const dbengine::Value& v) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative, fall
    // below 0x20 and be lost.
    std::string out;
    for (const char c : dbengine::toText(v)) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            out += c;
    }
    return out;
}

// The order of the columns is fixed: the name first, latitude and longitude last, and a state, if
// there is one, in between.
struct Source {
    const char* file;
    const char* table;
    std::vector<std::string> columns;
    const char* htype;
};

}  // namespace

PlaceIndex loadPlaceIndex(const std::string& appPath,
                          const std::function<void(const std::string&)>& warn) {
    const Source sources[] = {
        {"places.mdb", "cities", {"name", "state", "latitude", "longtitude"}, "T"},
        {"places.mdb", "counties", {"name", "state", "latitude", "longtitude"}, "C"},
        {"zip.mdb", "zips", {"zip", "latitude", "longitude"}, "Z"},
    };
    PlaceIndex index;
    for (const Source& s : sources) {
        const std::string path = appPath + "/database/" + s.file;
        std::size_t skipped = 0;
        try {
            dbengine::scanTable(
                path, s.table, s.columns, [&](const std::vector<dbengine::Value>& row) {
                    // Caught per row, so a value that does not convert costs that row and the scan
                    // goes on.
                    try {
                        PlaceChoice p;
                        p.htype = s.htype;
                        p.hname = plain(row[0]);
                        // With four columns the position is in 2 and 3, after the state; with
                        // three it is in 1 and 2.
                        const std::size_t at = row.size() == 4 ? 2 : 1;
                        if (row.size() == 4)
                            p.hstate = plain(row[1]);
                        p.latitude = dbengine::toSingle(row[at]);
                        p.longitude = dbengine::toSingle(row[at + 1]);
                        if (p.hname.empty()) {
                            ++skipped;
                            return;
                        }
                        p.label = p.hstate.empty() ? p.hname : p.hname + ", " + p.hstate;
                        index.add(std::move(p));
                    } catch (const rt::RuntimeError&) {
                        ++skipped;
                    }
                });
        } catch (const rt::RuntimeError& e) {
            // Rows added before the error stay in the index.
            warn("The places of table \"" + std::string(s.table) + "\" in " + path +
                 " cannot be read: " + e.description());
        }
        if (skipped > 0)
            warn(std::to_string(skipped) + " rows of table \"" + s.table + "\" in " + path +
                 " have no usable name or position and are left out.");
    }
    // Called once, after the last add, even when no table could be read.
    index.finish();
    return index;
}

}  // namespace skv
