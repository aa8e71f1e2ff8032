#pragma once
// The main window's test for a settings or picture file.

#include <string>

#include "skv/core/ports.h"

namespace skv {

// True when a normal file (not a folder, not a hidden dot file) is at the
// path. A look-up that fails with a bad file name counts as no file; any
// other failure shows "fileexists error" and also counts as no file.
bool fileexists(Dialogs& dialogs, const std::string& thefile);

}  // namespace skv
