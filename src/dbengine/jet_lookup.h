#pragma once
// Seek on a Jet table: a lookup from key to row, built by one scan of the
// table on first use and kept for the program's run, per file version,
// table, index and number of keys. Text keys compare without regard to case
// and ignore trailing blanks, number keys by their value; the row found is
// the first in index order.

#include <memory>
#include <string>
#include <vector>

#include "jet_file.h"

namespace dbengine::jet {

struct LookupEntry {
    std::string key;
    // The key columns after the seek's ones: among rows with equal seek
    // keys the one first in index order wins.
    std::string rest;
    RowRef ref;
};

// The table's rows sorted by key (then by the rest of the index key, then
// in table order): one allocation to build and to free, binary search to
// find.
class Lookup {
  public:
    explicit Lookup(std::vector<LookupEntry> entries);
    const RowRef* find(const std::string& key) const;

  private:
    std::vector<LookupEntry> entries_;
};

// The key text of one seek: each key converted to the type of its column,
// as the engine compares keys ("01" finds 1 in a number column), normalized
// and joined by a separator that no key holds. A key that is not a number
// for a number column raises 3464.
std::string lookupKey(const JetTable& table, const IndexDesc& index,
                      const std::vector<std::string>& keys);

// fileVersion names the file's state (path, inode, size, modification time),
// so a changed file never meets the lookup of its old content.
std::shared_ptr<const Lookup> lookupFor(const std::string& fileVersion, JetTable& table,
                                        const IndexDesc& index, std::size_t keyCount);

// Forgets every lookup (the cache refresh of Idle).
void forgetLookups();

}  // namespace dbengine::jet
