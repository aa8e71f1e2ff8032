#pragma once
// Loading the user-preference record that the main application keeps in
// database/user/userdb.mdb: proxy settings, the home place and the run flag.

#include <string>

#include "skv/core/context.h"
#include "skv/core/message_log.h"

namespace skv {

enum class PrefsResult {
    Loaded,      // every field was read
    Failed,      // a step failed; it was logged, fields after it stay unloaded
    EndProgram,  // the "ADMIN" record is missing; logged, the program must end now
};

// The path of the preference database under the application folder.
std::string userPrefsPath(const std::string& appPath);

// Fills ctx.userprefs from the "ADMIN" records of "user preferences" and
// "up2". A missing record logs "SKV - ADMIN User Preference record not found,
// ending signon." with kind "1" and answers EndProgram; any other failure is
// reported through reporterror ("HTTPFILE1", "general", "kelreaduserprefs").
PrefsResult kelreaduserprefs(SkvContext& ctx, MessageLog& log);

}  // namespace skv
