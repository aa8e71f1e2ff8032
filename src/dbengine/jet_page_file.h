#pragma once
// A Jet file as numbered pages, read only: opens the file, checks its header
// page and reads page N into a buffer. Every other part of the Jet store
// reads the file through this class.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "jet_header.h"

namespace files {
class PositionalFile;
}

namespace dbengine::jet {

class JetPageFile {
  public:
    // Opens the file read only and reads its header: 3024 when it is
    // missing, 3051 when it cannot be opened, 3343 when it is no Jet file of
    // a known version, 3049 when its header or length is damaged, 3031 when
    // it is protected by a password and 3251 when it is encrypted.
    explicit JetPageFile(const std::string& path);
    ~JetPageFile();
    JetPageFile(const JetPageFile&) = delete;
    JetPageFile& operator=(const JetPageFile&) = delete;

    const std::string& path() const { return path_; }
    const JetHeader& header() const { return header_; }
    bool jet3() const { return header_.jet3; }
    std::size_t pageSize() const { return header_.pageSize; }
    std::uint32_t pageCount() const { return pageCount_; }
    // The offset of the row count in a data page (after its header).
    int rowCountOffset() const { return jet3() ? 8 : 12; }

    // Reads page n into buf, which holds pageSize() bytes. 3049 for a page
    // beyond the end of the file, 3043 when the system cannot read it.
    void readPage(std::uint32_t n, unsigned char* buf) const;

  private:
    std::string path_;
    std::unique_ptr<files::PositionalFile> file_;
    JetHeader header_;
    std::uint32_t pageCount_ = 0;
};

}  // namespace dbengine::jet
