#pragma once
// The user's private working folder, where the settings file and the working
// pictures live: never a folder other users can read or write.

#include <string>

#include "skv/platform/linux/private_folder.h"

namespace skv {

// $TMPDIR when it is set and is a folder owned by this user with no group or
// other access; otherwise $XDG_CACHE_HOME/skyvane/tmp (default
// $HOME/.cache/skyvane/tmp), created with mode 0700 when missing. The folder
// is resolved once, at this call: the result is its real path (no symbolic
// links), and it is refused when a symbolic link on the way belongs to
// another user or another user can rename a folder above it, so nobody can
// point the path elsewhere later. The result ends with "/"; it is the empty
// text when no such folder can be had. Problems are explained on stderr.
std::string privateTempFolder(const EnvLookup& env);

// The same with the process environment.
std::string privateTempFolder();

}  // namespace skv
