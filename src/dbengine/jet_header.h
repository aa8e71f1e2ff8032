#pragma once
// The header page of a Jet file: its version and the fields that lie under
// the fixed RC4 mask every Jet file applies to the header (code page, sort
// order, database key, password).

#include <cstddef>
#include <cstdint>

namespace dbengine::jet {

// Enough of page 0 to hold every header field (a Jet 3 page is this long).
constexpr std::size_t kHeaderBytes = 2048;

struct JetHeader {
    std::uint32_t version = 0;  // 0 Jet 3, 1 Jet 4, 2 and above ACE (Jet 4 layout)
    bool jet3 = false;
    std::size_t pageSize = 0;
    std::uint16_t codePage = 0;     // of Jet 3 text
    std::uint16_t sortOrder = 0;    // locale id of the text sort order: 1033 is General
    std::uint8_t sortVersion = 0;   // Jet 4: 0 General legacy, 1 General; Jet 3: 0
    std::uint32_t databaseKey = 0;  // not 0: every other page is encrypted
    bool hasPassword = false;
};

enum class HeaderProblem { None, NotJet, UnknownVersion, Implausible };

// Reads the header fields from the first kHeaderBytes of a file. Fields
// that no real file holds (an unknown code page or sort order) mean the
// header is damaged: Implausible.
HeaderProblem readHeader(const unsigned char* page0, JetHeader& out);

// Applies (or removes: it is its own inverse) the header mask of the given
// version to a copy of page 0.
void toggleHeaderMask(unsigned char* page0, bool jet3);

}  // namespace dbengine::jet
