#pragma once
// The check run over a written copy before it replaces the original: every
// index of the changed table agrees with its rows, and no page changed that
// should not have.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "jet_page_layout.h"
#include "jet_table_layout.h"

namespace dbengine::jet {

// Problems with the table's indexes in `file`: in each index the leaves'
// entries ascend strictly, each live row has exactly one entry and each
// entry a live row, an entry's key is the row's encoded key (where this
// engine can encode it), unique indexes hold no key twice, parent entries
// copy their leaf's last entry, bitmaps and free space agree. Empty when sound.
std::vector<std::string> checkTableIndexes(const JetPageFile& file, const TableLayout& table);

// The pages outside `changed` whose bytes differ between the two files, and
// whether the files have the same number of pages.
std::vector<std::uint32_t> unexpectedlyChangedPages(const JetPageFile& before,
                                                    const JetPageFile& after,
                                                    const std::set<std::uint32_t>& changed);

}  // namespace dbengine::jet
