#include "location_lookup.h"

#include <memory>
#include <vector>

#include "dbengine/dbengine.h"
#include "runtime/runtime_error.h"
#include "skv/suntime/procerror.h"

namespace skv {

namespace {

// Where each kind of place is kept.
struct PlaceSource {
    const char* file;
    const char* table;
    const char* index;
    const char* longitudeColumn;
    bool keyedByState;
    bool reportsNotFound;  // only a city that is not found is reported as such
};

constexpr PlaceSource kCities{"places.mdb", "cities", "Primarykey", "longtitude", true, true};
constexpr PlaceSource kCounties{"places.mdb", "counties", "Primarykey", "longtitude", true, false};
constexpr PlaceSource kZips{"zip.mdb", "zips", "zipindex", "longitude", false, false};

const PlaceSource* sourceFor(const std::string& htype) {
    if (htype == "T" || htype == "L")
        return &kCities;
    if (htype == "C")
        return &kCounties;
    if (htype == "Z")
        return &kZips;
    return nullptr;
}

// A step that needs an object a failed earlier step did not make.
template <typename T>
T& required(const std::unique_ptr<T>& object) {
    if (!object)
        rt::raise(91);
    return *object;
}

}  // namespace

void getlczinfo(const std::string& appPath, Dialogs& dialogs, const std::string& hname,
                const std::string& hstate, const std::string& htype, float& latitude,
                float& longitude, rt::Int16& flooddirection, std::string& tidestation,
                std::string& tidestationstate, rt::Int16& lookupstatus) {
    lookupstatus = 0;
    const PlaceSource* source = sourceFor(htype);
    if (source == nullptr)
        return;

    auto tail = procErrorTail(dialogs, "tabs", "general", "getlczinfo");
    // Declared in this order so that a Cancel releases the recordset first.
    std::unique_ptr<dbengine::Database> db;
    std::unique_ptr<dbengine::Recordset> rs;
    const auto closeBoth = [&] {
        if (!tail.run([&] { required(rs).close(); }))
            return false;
        return tail.run([&] { required(db).close(); });
    };

    const std::string path = appPath + "/database/" + source->file;
    if (!tail.run([&] { db = dbengine::DBEngine::instance().openDatabase(path, false, true); })) {
        return;
    }
    if (!tail.run([&] { rs = required(db).openRecordset(source->table); }))
        return;
    if (!tail.run([&] { required(rs).setIndex(source->index); }))
        return;
    const std::vector<std::string> keys = source->keyedByState
                                              ? std::vector<std::string>{hname, hstate}
                                              : std::vector<std::string>{hname};
    if (!tail.run([&] { required(rs).seek("=", keys); }))
        return;

    if (source->reportsNotFound) {
        // A test that fails goes on as if the record had been found.
        bool notFound = false;
        if (!tail.run([&] { notFound = required(rs).noMatch(); }))
            return;
        if (notFound) {
            lookupstatus = -1;
            closeBoth();
            return;
        }
    }

    if (!tail.run([&] { latitude = dbengine::toSingle(required(rs).field("latitude")); }))
        return;
    if (!tail.run(
            [&] { longitude = dbengine::toSingle(required(rs).field(source->longitudeColumn)); })) {
        return;
    }
    if (!tail.run(
            [&] { flooddirection = dbengine::toInt16(required(rs).field("flooddirection")); })) {
        return;
    }

    // A tide station needs both its name and its state; a test that fails
    // counts as a missing station. Both columns are read before the test, so
    // a missing column fails it even when the other one is Null.
    bool noStation = true;
    if (!tail.run([&] {
            const bool stationNull = dbengine::isNull(required(rs).field("tidestation"));
            const bool stateNull = dbengine::isNull(required(rs).field("tidestationstate"));
            noStation = stationNull || stateNull;
        })) {
        return;
    }
    if (noStation) {
        tidestation.clear();
        tidestationstate.clear();
    } else {
        if (!tail.run([&] { tidestation = dbengine::toText(required(rs).field("tidestation")); })) {
            return;
        }
        if (!tail.run([&] {
                tidestationstate = dbengine::toText(required(rs).field("tidestationstate"));
            })) {
            return;
        }
    }

    closeBoth();
}

}  // namespace skv
