#pragma once
// Folders private to this user, checked so that no other user can point
// their path elsewhere: the rules the private working folder and the
// single-instance lock share.

#include <functional>
#include <string>

namespace skv {

using EnvLookup = std::function<const char*(const char* name)>;

// The folder resolved once: its real path (no symbolic links) when it is
// owned by this user with no group or other access, no symbolic link on the
// way belongs to another user, and every folder above it is owned by this
// user or root and, when others may write to it, sticky (like /tmp). The
// empty text with `why` otherwise.
std::string resolvePrivateFolder(const std::string& path, std::string& why);

// Creates each missing folder of `folder` (the last one with mode 0700),
// takes a folder of this user with looser rights back to 0700, and resolves
// it as resolvePrivateFolder does.
std::string makePrivateFolder(const std::string& folder, std::string& why);

// The user's cache folder without a trailing "/": $XDG_CACHE_HOME when it is
// absolute, otherwise the home folder's ".cache"; empty when neither is known.
std::string userCacheFolder(const EnvLookup& env);

// The path with one trailing "/".
std::string withSlash(std::string path);

}  // namespace skv
