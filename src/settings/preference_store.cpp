#include "preference_store.h"

#include "dbengine/dbengine.h"
#include "dbengine/table_access.h"
#include "runtime/runtime_error.h"

namespace skv {

namespace {

const char kUserId[] = "ADMIN";

std::string nullableText(const dbengine::Recordset& rs, const char* column) {
    const dbengine::Value v = rs.field(column);
    return dbengine::isNull(v) ? std::string() : dbengine::toText(v);
}

}  // namespace

rt::Outcome checkProxyPort(const std::string& port) {
    const char* const refused = "The proxy port must be a whole number from 1 to 65535.";
    if (port.empty() || port == "0")
        return rt::Outcome::success();
    long value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9' || value > 65535)
            return rt::Outcome::failure(refused);
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return rt::Outcome::failure(refused);
    return rt::Outcome::success();
}

rt::Result<EditablePreferences> readEditablePreferences(const std::string& path) {
    try {
        auto db = dbengine::DBEngine::instance().openDatabase(path, false, true);
        EditablePreferences p;
        auto rs = db->openRecordset("user preferences");
        rs->setIndex("userpref index");
        rs->seek("=", {kUserId});
        if (rs->noMatch())
            return rt::Failure{"The preference database " + path + " holds no ADMIN record."};
        p.kelproxyidaddress = nullableText(*rs, "kelproxyidaddress");
        p.kelproxyidname = nullableText(*rs, "kelproxyidname");
        p.kelproxyport = nullableText(*rs, "kelproxyport");
        p.kelproxyuserid = nullableText(*rs, "kelproxyuserid");
        p.kelproxypw = nullableText(*rs, "kelproxypw");
        p.kelproxyauto = dbengine::toInt16(rs->field("kelproxyauto"));
        p.kelproxytunnel = dbengine::toInt16(rs->field("kelproxytunnel"));
        p.kelproxytype = dbengine::toInt16(rs->field("kelproxytype"));
        p.hname = nullableText(*rs, "hname");
        p.hstate = nullableText(*rs, "hstate");
        p.htype = nullableText(*rs, "htype");
        rs->close();
        auto up2 = db->openRecordset("up2");
        up2->setIndex("userid");
        up2->seek("=", {kUserId});
        if (!up2->noMatch())
            p.skvrun = dbengine::toInt16(up2->field("skvrun"));
        up2->close();
        db->close();
        return p;
    } catch (const rt::RuntimeError& e) {
        return rt::Failure{"The preference database " + path +
                           " cannot be read: " + e.description()};
    }
}

rt::Outcome writeEditablePreferences(const std::string& path, const EditablePreferences& p) {
    using dbengine::Value;
    try {
        if (dbengine::isJetDatabase(path))
            return rt::Outcome::failure("The preferences were not saved: " + path + ": " +
                                        kJetReadOnlySentence + ".");
        dbengine::changeRecordsTogether(
            path, {{"user preferences",
                    "userid",
                    kUserId,
                    {{"kelproxyidaddress", Value{p.kelproxyidaddress}},
                     {"kelproxyidname", Value{p.kelproxyidname}},
                     {"kelproxyport", Value{p.kelproxyport}},
                     {"kelproxyuserid", Value{p.kelproxyuserid}},
                     {"kelproxypw", Value{p.kelproxypw}},
                     {"kelproxyauto", Value{std::int64_t{p.kelproxyauto}}},
                     {"kelproxytunnel", Value{std::int64_t{p.kelproxytunnel}}},
                     {"kelproxytype", Value{std::int64_t{p.kelproxytype}}},
                     {"hname", Value{p.hname}},
                     {"hstate", Value{p.hstate}},
                     {"htype", Value{p.htype}}}},
                   {"up2", "userid", kUserId, {{"skvrun", Value{std::int64_t{p.skvrun}}}}}});
        return rt::Outcome::success();
    } catch (const rt::RuntimeError& e) {
        return rt::Outcome::failure("The preferences were not saved to " + path + ": " +
                                    e.description() + " Nothing in the file was changed.");
    }
}

}  // namespace skv
