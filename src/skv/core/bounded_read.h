#pragma once
// Reading a file of a bounded size from an open descriptor: at most `limit`
// bytes are read, so a file one byte over a limit is seen as such without
// reading all of it.

#include <cstddef>
#include <string>

namespace skv {

// Reads from fd until its end or until `limit` bytes are in `bytes`. False
// when a read fails (errno tells why); `bytes` then holds what was read.
bool readAtMost(int fd, std::size_t limit, std::string& bytes);

enum class FileReadResult { Read, Missing, NotRegular, Failed };

// Reads at most `limit` bytes of the regular file at path. The file is opened
// without blocking, so a FIFO or a device put in its place cannot hold the
// program, and only a regular file is read. On Failed, `error` holds errno.
FileReadResult readRegularFileAtMost(const std::string& path, std::size_t limit, std::string& bytes,
                                     int& error);

}  // namespace skv
