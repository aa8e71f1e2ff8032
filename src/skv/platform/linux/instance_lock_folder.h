#pragma once
// Where the single-instance lock of skv lives: one place per user, whatever
// TMPDIR says, so that two logins of one user with different private
// temporary folders still share one lock.

#include <string>

#include "skv/platform/linux/private_folder.h"

namespace skv {

// "skyvane/" in the first of these that is a folder private to this user:
// $XDG_RUNTIME_DIR; the system's runtime folder of this user,
// <runtimeRoot>/<user id> (systemd-logind keeps /run/user/<user id> while
// the user is logged in), for a login that did not set XDG_RUNTIME_DIR; the
// user's cache folder ($XDG_CACHE_HOME, default ~/.cache). The "skyvane"
// folder is made with mode 0700. The result ends with "/"; it is the empty
// text when none can be had. Problems are explained on stderr.
std::string instanceLockFolder(const EnvLookup& env, const std::string& runtimeRoot);

// The lock file "skv.lock" in that folder for the process environment, or
// the empty text.
std::string instanceLockPath();

}  // namespace skv
