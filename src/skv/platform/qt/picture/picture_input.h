#pragma once
// The downloaded picture as the decoders read it: a read-only device over the
// file that stops giving bytes once the decode has run out of time, so a
// picture made to keep the decoder busy (a JPEG of thousands of scans) ends
// instead of holding the update, and that can show a few bytes changed
// without touching the file (the disposal of a GIF's first frame).

#include <QIODevice>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "files/posix/unique_fd.h"

namespace skv {

class PictureInput : public QIODevice {
  public:
    using Clock = std::chrono::steady_clock;

    PictureInput(const std::string& path, Clock::time_point deadline);
    ~PictureInput() override;

    // Opens the file for reading; false (with errorString()) when it cannot.
    bool openFile();
    // Reads show `value` at `offset` instead of the byte in the file.
    void replaceByte(std::uint64_t offset, unsigned char value);
    // The deadline passed while the decoder was reading.
    bool ranOutOfTime() const { return ranOutOfTime_; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }
    bool seek(qint64 pos) override;

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

  private:
    std::string path_;
    Clock::time_point deadline_;
    files::UniqueFd fd_;
    qint64 size_ = 0;
    qint64 offset_ = 0;
    bool ranOutOfTime_ = false;
    std::vector<std::pair<std::uint64_t, unsigned char>> replaced_;
};

}  // namespace skv
