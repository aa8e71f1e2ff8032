#pragma once
// The header page's masked fields. From offset 0x18 the header is masked
// with RC4 under a fixed key; in it, at 0x3e, the database key that is not
// zero when the file's pages are encrypted.

#include <cstdint>

#include "jet_page_file.h"

namespace dbengine::jet {

// The header with its masked part unmasked (applying it twice masks again).
Page unmaskedHeader(const PageLayout& layout, const Page& header);

// True when the file's pages are encrypted (a database key is set).
bool encryptedPages(const PageLayout& layout, const Page& header);

}  // namespace dbengine::jet
