#pragma once
// The events of one transfer, met by libcurl's callbacks on the transfer's
// worker thread and handed to the receiver on the window thread, in the
// order they happened.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "skv/retrieval/http_component.h"

namespace skv {

class TransferEvents {
  public:
    // Called where the transfer runs.
    void header(std::string field, std::string value);
    void start();
    // A waiting progress event is replaced: only the latest count matters.
    void progress(std::int32_t bytes);
    // The transfer has ended; wakes the waiting window thread.
    void finish();

    // Called on the window thread.
    // Waits up to `most` for an event or the end; true when the transfer has ended.
    bool wait(std::chrono::milliseconds most);
    bool finished();
    // Hands the waiting events to the receiver (none when it is null).
    void deliver(HttpEvents* to);
    // Ready for the next transfer.
    void reset();

  private:
    struct Event {
        enum class Kind { Header, Start, Progress } kind;
        std::string field;
        std::string value;
        std::int32_t bytes = 0;
    };
    void push(Event event);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> waiting_;
    bool finished_ = false;
};

}  // namespace skv
