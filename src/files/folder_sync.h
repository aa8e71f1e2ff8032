#pragma once
// Makes a folder's entries durable after a rename in it (where the system
// needs that; best effort, a failure is not reported).

#include <filesystem>

namespace files {

void syncFolder(const std::filesystem::path& folder);

}  // namespace files
