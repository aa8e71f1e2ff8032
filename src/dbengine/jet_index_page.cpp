#include "jet_index_page.h"

#include <algorithm>
#include <cstring>

namespace dbengine::jet {

std::optional<IndexPage> readIndexPage(const PageLayout& l, const Page& page) {
    if (page[0] != kPageIndexLeaf && page[0] != kPageIndexNode)
        return std::nullopt;
    IndexPage ip;
    ip.leaf = page[0] == kPageIndexLeaf;
    ip.prev = get32(page.data() + l.indexPrevAt);
    ip.next = get32(page.data() + l.indexNextAt);
    ip.tail = get32(page.data() + l.indexTailAt);
    // Jet 3 keeps the prefix length in one byte; the next byte is 0x01 on
    // node pages, with no known meaning.
    ip.prefixLength = l.jet3 ? page[static_cast<std::size_t>(l.indexPrefixAt)]
                             : get16(page.data() + l.indexPrefixAt);
    const std::size_t room = page.size() - static_cast<std::size_t>(l.indexEntriesAt);
    const std::size_t maskBytes = static_cast<std::size_t>(l.indexEntriesAt - l.indexMaskAt);
    std::size_t last = 0;
    std::string prefix;
    for (std::size_t bit = 0; bit < maskBytes * 8; ++bit) {
        if ((page[static_cast<std::size_t>(l.indexMaskAt) + bit / 8] & (1u << (bit % 8))) == 0)
            continue;
        if (bit > room || bit <= last)
            return std::nullopt;
        const std::string piece(
            reinterpret_cast<const char*>(page.data() + l.indexEntriesAt + last), bit - last);
        if (ip.entries.empty()) {
            if (static_cast<std::size_t>(ip.prefixLength) > piece.size())
                return std::nullopt;
            prefix = piece.substr(0, static_cast<std::size_t>(ip.prefixLength));
            ip.entries.push_back(piece);
        } else {
            ip.entries.push_back(prefix + piece);
        }
        last = bit;
    }
    const std::size_t free = get16(page.data() + 2);
    if (free != room - last)
        return std::nullopt;
    return ip;
}

bool writeIndexEntries(const PageLayout& l, Page& page, const std::vector<std::string>& entries,
                       bool sharePrefix) {
    std::size_t prefix = 0;
    if (sharePrefix && !entries.empty()) {
        const std::string& a = entries.front();
        const std::string& b = entries.back();
        while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
        if (entries.size() == 1)
            prefix = 0;
    }
    const std::size_t room = page.size() - static_cast<std::size_t>(l.indexEntriesAt);
    const std::size_t maskBytes = static_cast<std::size_t>(l.indexEntriesAt - l.indexMaskAt);
    std::string body;
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        body += i == 0 ? entries[i] : entries[i].substr(prefix);
        ends.push_back(body.size());
    }
    if (body.size() > room || (!ends.empty() && ends.back() >= maskBytes * 8) || prefix > 255)
        return false;
    std::fill(page.begin() + l.indexMaskAt, page.end(), 0);
    for (std::size_t end : ends)
        page[static_cast<std::size_t>(l.indexMaskAt) + end / 8] |=
            static_cast<unsigned char>(1u << (end % 8));
    std::memcpy(page.data() + l.indexEntriesAt, body.data(), body.size());
    if (l.jet3)
        page[static_cast<std::size_t>(l.indexPrefixAt)] = static_cast<unsigned char>(prefix);
    else
        put16(page.data() + l.indexPrefixAt, static_cast<unsigned>(prefix));
    put16(page.data() + 2, static_cast<unsigned>(room - body.size()));
    return true;
}

std::uint32_t childOf(const std::string& e) {
    const auto* p = reinterpret_cast<const unsigned char*>(e.data() + e.size() - kEntryChildSize);
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

std::string rowIdBytes(std::uint32_t page, std::uint8_t row) {
    return {static_cast<char>((page >> 16) & 0xFF), static_cast<char>((page >> 8) & 0xFF),
            static_cast<char>(page & 0xFF), static_cast<char>(row)};
}

}  // namespace dbengine::jet
