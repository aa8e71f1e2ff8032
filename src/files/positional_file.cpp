#include "files/positional_file.h"

namespace files {

// The same on every system: short reads are read on from where they ended.
ReadAtResult PositionalFile::readAt(std::uint64_t offset, void* buffer, std::size_t n,
                                    std::error_code& error) const {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        const auto got = readSomeAt(offset + done, bytes + done, n - done, error);
        if (!got)
            return ReadAtResult::Failed;
        if (*got == 0)
            return ReadAtResult::EndOfFile;
        done += *got;
    }
    return ReadAtResult::Complete;
}

}  // namespace files
