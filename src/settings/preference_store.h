#pragma once
// The part of the "ADMIN" preference record that the settings program edits:
// the proxy fields, the home place and the run flag. Read from either kind of
// preference database; written only to a SQLite one, in one transaction.

#include <string>

#include "runtime/numeric.h"
#include "runtime/outcome.h"

namespace skv {

struct EditablePreferences {
    std::string kelproxyidaddress;
    std::string kelproxyidname;
    std::string kelproxyport;
    std::string kelproxyuserid;
    std::string kelproxypw;
    rt::Int16 kelproxyauto = 0;
    rt::Int16 kelproxytunnel = 0;
    rt::Int16 kelproxytype = 0;
    std::string hname;
    std::string hstate;
    std::string htype;
    rt::Int16 skvrun = 0;
};

inline constexpr char kJetReadOnlySentence[] =
    "this database belongs to the weather application and is read-only here";

// Success when the proxy port may be stored (empty or 0 meaning no proxy,
// otherwise 1 to 65535), else a sentence saying why not.
rt::Outcome checkProxyPort(const std::string& port);

// The values of the record, or a sentence saying what went wrong.
rt::Result<EditablePreferences> readEditablePreferences(const std::string& path);

// Stores the values, all or nothing; on failure a sentence naming the file
// and saying why nothing was written.
rt::Outcome writeEditablePreferences(const std::string& path, const EditablePreferences& p);

}  // namespace skv
