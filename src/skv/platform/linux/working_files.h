#pragma once
// Files written in the private working folder (downloads, bitmaps, wallpaper
// copies) are created afresh and never opened through a symbolic link: a
// link planted under a working file's name is replaced, not followed.

#include <string>

namespace skv {

// Removes whatever is at path (a link is removed, not its target) and
// creates an empty file there with mode 0600 for writing. Returns the
// descriptor, or -1 with errno set and `why` explaining.
int createWorkingFile(const std::string& path, std::string& why);

// Creates a new file beside path (path + ".XXXXXX", mode 0600) for writing;
// returns the descriptor and sets `siblingPath`, or -1 with errno set.
int createSiblingFile(const std::string& path, std::string& siblingPath, std::string& why);

// Puts the finished sibling in place of path; the sibling is removed when
// that fails. A link at path is replaced, not followed.
bool replaceWithSibling(const std::string& siblingPath, const std::string& path, std::string& why);

// Copies from to `to` through a sibling, so the copy is a new file.
bool copyWorkingFile(const std::string& from, const std::string& to, std::string& why);

}  // namespace skv
