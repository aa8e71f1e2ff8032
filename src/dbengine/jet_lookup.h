#pragma once
// Seek on a Jet table: a lookup from key to row, built by one scan of the
// table on first use and kept for the program's run, per file version,
// table, index and number of keys. Keys compare without regard to case and
// ignore trailing blanks; the row found is the first in index order.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "jet_file.h"

namespace dbengine::jet {

using Lookup = std::unordered_map<std::string, RowRef>;

// The key text of one seek: the normalized keys joined by a separator that
// no key holds.
std::string lookupKey(const std::vector<std::string>& keys);

// fileVersion names the file's state (path, inode, size, modification time),
// so a changed file never meets the lookup of its old content.
std::shared_ptr<const Lookup> lookupFor(const std::string& fileVersion, JetTable& table,
                                        const IndexDesc& index, std::size_t keyCount);

// Forgets every lookup (the cache refresh of Idle).
void forgetLookups();

}  // namespace dbengine::jet
