#include "jet_header.h"

#include <array>
#include <utility>

namespace dbengine::jet {

namespace {

constexpr std::size_t kMaskedFrom = 0x18;
constexpr std::size_t kDatabaseKeyAt = 0x3e;
constexpr std::array<unsigned char, 4> kMaskKey = {0xc7, 0xda, 0x39, 0x6b};

void rc4(const unsigned char* key, std::size_t keyLength, unsigned char* data, std::size_t n) {
    std::array<unsigned char, 256> s{};
    for (int i = 0; i < 256; ++i) s[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    for (std::size_t i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLength]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (std::size_t k = 0, i = 0, j = 0; k < n; ++k) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[k] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

}  // namespace

Page unmaskedHeader(const PageLayout& layout, const Page& header) {
    Page out = header;
    rc4(kMaskKey.data(), kMaskKey.size(), out.data() + kMaskedFrom, layout.jet3 ? 126 : 128);
    return out;
}

bool encryptedPages(const PageLayout& layout, const Page& header) {
    const Page plain = unmaskedHeader(layout, header);
    return get32(plain.data() + kDatabaseKeyAt) != 0;
}

}  // namespace dbengine::jet
