/*
 * Recognises a Jet header page and reads its settings. The signature and version lie in plain
 * bytes and come first, because the version decides how much of the rest is masked and where some
 * fields lie. The other fields are read from an unmasked copy, so the caller's page stays as it
 * was.
 */
#include "jet_header.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "jet_format.h"

namespace dbengine::jet {

namespace {

constexpr std::size_t kVersionAt = 0x14;
constexpr std::size_t kMaskedAt = 0x18;
constexpr std::size_t kSortOrderJet3At = 0x3a;
constexpr std::size_t kSortOrderJet4At = 0x6e;
constexpr std::size_t kCodePageAt = 0x3c;
constexpr std::size_t kDatabaseKeyAt = 0x3e;
constexpr std::size_t kPasswordAt = 0x42;
constexpr std::size_t kCreationDateAt = 0x72;  // Jet 4: also masks the password

// The RC4 key stream of the fixed key 0x6b39dac7, XORed over the header.
void rc4(unsigned char* data, std::size_t n) {
    const unsigned char key[4] = {0xc7, 0xda, 0x39, 0x6b};
    std::array<unsigned char, 256> s{};
    for (int i = 0; i < 256; ++i) s[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    unsigned j = 0;
    for (unsigned i = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xff;
        std::swap(s[i], s[j]);
    }
    unsigned a = 0;
    unsigned b = 0;
    // The key stream depends on the position, so data must begin exactly where the masked region
    // does.
    for (std::size_t k = 0; k < n; ++k) {
        a = (a + 1) & 0xff;
        b = (b + s[a]) & 0xff;
        std::swap(s[a], s[b]);
        data[k] ^= s[(s[a] + s[b]) & 0xff];
    }
}

// A test of plausibility only: multi-byte pages such as 932 pass, whether or not their text can be
// decoded.
bool knownCodePage(unsigned cp) {
    static constexpr unsigned kKnown[] = {437, 737, 775, 850, 852, 855, 857, 860, 861, 862,
                                          863, 864, 865, 866, 869, 874, 932, 936, 949, 950};
    return (cp >= 1250 && cp <= 1258) ||
           std::find(std::begin(kKnown), std::end(kKnown), cp) != std::end(kKnown);
}

// Jet 4 masks each password byte again with the whole days of the
// database's creation date (an int32, little-endian).
std::array<unsigned char, 4> passwordMask(const unsigned char* header) {
    double date = 0;
    std::memcpy(&date, header + kCreationDateAt, sizeof date);
    std::array<unsigned char, 4> mask{};
    // Outside this range the conversion to int32 below would be undefined, so such a date yields a
    // mask of zeros.
    if (!std::isfinite(date) || std::fabs(date) >= 2147483647.0)
        return mask;
    // The fraction, which is the time of day, is cut off. Date 36000.75 gives 36000, or 0x8CA0,
    // and the mask A0 8C 00 00.
    const auto days = static_cast<std::uint32_t>(static_cast<std::int32_t>(date));
    for (std::size_t i = 0; i < 4; ++i) mask[i] = static_cast<unsigned char>(days >> (8 * i));
    return mask;
}

}  // namespace

// XOR undoes itself, so a second call restores the page. The region starts at 0x18, so Jet 4 needs
// at least 152 bytes and Jet 3 needs 150.
void toggleHeaderMask(unsigned char* page0, bool jet3) {
    rc4(page0 + kMaskedAt, jet3 ? 126 : 128);
}

// For NotJet, out is left untouched. For the other problems it holds the fields read up to that
// point.
HeaderProblem readHeader(const unsigned char* page0, JetHeader& out) {
    static constexpr char kJet[] = "Standard Jet DB";
    static constexpr char kAce[] = "Standard ACE DB";
    if (page0[0] != kPageHeader || page0[1] != 1 || page0[2] != 0 || page0[3] != 0 ||
        (std::memcmp(page0 + 4, kJet, 15) != 0 && std::memcmp(page0 + 4, kAce, 15) != 0)) {
        return HeaderProblem::NotJet;
    }
    out = JetHeader{};
    out.version = le32(page0 + kVersionAt);
    if (out.version > 6)
        return HeaderProblem::UnknownVersion;
    out.jet3 = out.version == 0;
    out.pageSize = out.jet3 ? 2048 : 4096;

    std::array<unsigned char, kHeaderBytes> header{};
    std::memcpy(header.data(), page0, header.size());
    toggleHeaderMask(header.data(), out.jet3);
    out.codePage = le16(&header[kCodePageAt]);
    out.sortOrder = le16(&header[out.jet3 ? kSortOrderJet3At : kSortOrderJet4At]);
    out.sortVersion = out.jet3 ? 0 : header[kSortOrderJet4At + 3];
    out.databaseKey = le32(&header[kDatabaseKeyAt]);
    // A writer that leaves the code page unset means Windows-1252, the code
    // page of the General sort order.
    if (out.codePage == 0)
        out.codePage = 1252;
    if (!knownCodePage(out.codePage))
        return HeaderProblem::Implausible;

    const std::size_t passwordBytes = out.jet3 ? 20 : 40;
    // The creation date is itself under the header mask, so this must follow toggleHeaderMask. Jet
    // 3 has no second mask and uses zeros.
    const auto mask = out.jet3 ? std::array<unsigned char, 4>{} : passwordMask(header.data());
    for (std::size_t i = 0; i < passwordBytes; ++i) {
        // A password counts as set when a byte is not zero after both masks are removed.
        if ((header[kPasswordAt + i] ^ mask[i % 4]) != 0)
            out.hasPassword = true;
    }
    return HeaderProblem::None;
}

}  // namespace dbengine::jet
