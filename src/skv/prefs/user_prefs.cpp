#include "user_prefs.h"

#include <memory>

#include "dbengine/dbengine.h"
#include "runtime/runtime_error.h"

namespace skv {

namespace {

constexpr const char* kNotFoundText =
    "SKV - ADMIN User Preference record not found, ending signon.";

// Raised inside the loader when a seek on "ADMIN" finds nothing.
struct RecordNotFound {};

std::unique_ptr<dbengine::Recordset> seekAdmin(dbengine::Database& db, const std::string& table,
                                               const std::string& index) {
    auto rs = db.openRecordset(table, dbengine::RecordsetType::Table);
    rs->setIndex(index);
    rs->seek("=", {"ADMIN"});
    return rs;
}

class PrefsLoader {
  public:
    explicit PrefsLoader(UserPrefsRecord& prefs) : p_(prefs) {}

    void load(const std::string& path) {
        db_ = dbengine::DBEngine::instance().openDatabase(path, false, true);

        rs_ = seekAdmin(*db_, "user preferences", "userpref index");
        if (rs_->noMatch())
            throw RecordNotFound{};
        // Every column must hold a value: a Null is a failure like any other.
        p_.kelpoll = int16("kelpoll");
        p_.kelpollinterval = int16("kelpollinterval");
        p_.kelpoll2 = int16("kelpoll2");
        p_.kelpollinterval2 = int16("kelpollinterval2");
        p_.kelpoll3 = int16("kelpoll3");
        p_.kelpollinterval3 = int16("kelpollinterval3");
        p_.kelpollhangup = int16("kelpollhangup");
        p_.kelproxyidaddress = text("kelproxyidaddress");
        p_.kelproxyidname = text("kelproxyidname");
        p_.kelproxyport = text("kelproxyport");
        p_.kelproxyuserid = text("kelproxyuserid");
        p_.kelproxypw = text("kelproxypw");
        p_.kelproxyauto = int16("kelproxyauto");
        p_.kelproxytunnel = int16("kelproxytunnel");
        p_.kelproxytype = int16("kelproxytype");
        p_.kelstarttimer = int16("kelstarttimer");
        closeRecordset();

        rs_ = seekAdmin(*db_, "user preferences", "userpref index");
        if (rs_->noMatch())
            throw RecordNotFound{};
        // A home without a name is no home: the three fields go empty together.
        if (dbengine::isNull(rs_->field("hname"))) {
            p_.hname.clear();
            p_.hstate.clear();
            p_.htype.clear();
        } else {
            p_.hname = text("hname");
            p_.hstate = text("hstate");
            p_.htype = text("htype");
        }
        closeRecordset();

        rs_ = seekAdmin(*db_, "up2", "userid");
        if (rs_->noMatch())
            throw RecordNotFound{};
        p_.skvrun = int16("skvrun");
        closeAll();
    }

    void closeAll() {
        closeRecordset();
        if (db_) {
            db_->close();
            db_.reset();
        }
    }

  private:
    rt::Int16 int16(const char* column) { return dbengine::toInt16(rs_->field(column)); }
    std::string text(const char* column) { return dbengine::toText(rs_->field(column)); }

    void closeRecordset() {
        if (rs_) {
            rs_->close();
            rs_.reset();
        }
    }

    UserPrefsRecord& p_;
    // Declared in this order so that the recordset is released before the database.
    std::unique_ptr<dbengine::Database> db_;
    std::unique_ptr<dbengine::Recordset> rs_;
};

}  // namespace

std::string userPrefsPath(const std::string& appPath) {
    return appPath + "/database/user/userdb.mdb";
}

PrefsResult kelreaduserprefs(SkvContext& ctx, MessageLog& log) {
    PrefsLoader loader(ctx.userprefs);
    try {
        try {
            loader.load(userPrefsPath(ctx.appPath));
            return PrefsResult::Loaded;
        } catch (const RecordNotFound&) {
            loader.closeAll();
        }
    } catch (const rt::RuntimeError& e) {
        log.reporterror(e.description(), "HTTPFILE1", "general", "kelreaduserprefs");
        return PrefsResult::Failed;
    }
    ctx.logMessage = kNotFoundText;
    log.createqxmessage("1", ctx.logMessage);
    return PrefsResult::EndProgram;
}

}  // namespace skv
