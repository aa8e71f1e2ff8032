#pragma once
// A write-only device over an open file descriptor that remembers why a write
// failed. Qt's file device loses the reason on some paths (the image writer
// then says "Unknown error"); the user should read "No space left on device"
// or "File too large" instead.

#include <QIODevice>
#include <string>

#include "files/posix/unique_fd.h"

namespace skv {

class DescriptorOutput : public QIODevice {
  public:
    // Takes ownership of fd and closes it.
    explicit DescriptorOutput(int fd);
    ~DescriptorOutput() override;

    // Flushes the data to the disk; false (with a reason) when that fails.
    bool sync();

    // The system's sentence for the first failed write, or empty.
    const std::string& failure() const { return failure_; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

  private:
    files::UniqueFd fd_;
    std::string failure_;
};

}  // namespace skv
