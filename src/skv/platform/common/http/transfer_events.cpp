#include "transfer_events.h"

#include <utility>

namespace skv {

void TransferEvents::push(Event event) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (event.kind == Event::Kind::Progress && !waiting_.empty() &&
            waiting_.back().kind == Event::Kind::Progress) {
            waiting_.back().bytes = event.bytes;
        } else {
            waiting_.push_back(std::move(event));
        }
    }
    changed_.notify_all();
}

void TransferEvents::header(std::string field, std::string value) {
    push({Event::Kind::Header, std::move(field), std::move(value)});
}

void TransferEvents::start() {
    push({Event::Kind::Start, {}, {}});
}

void TransferEvents::progress(std::int32_t bytes) {
    push({Event::Kind::Progress, {}, {}, bytes});
}

void TransferEvents::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

bool TransferEvents::wait(std::chrono::milliseconds most) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, most, [this] { return finished_ || !waiting_.empty(); });
    return finished_;
}

bool TransferEvents::finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

void TransferEvents::deliver(HttpEvents* to) {
    std::vector<Event> events;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events.swap(waiting_);
    }
    if (to == nullptr)
        return;
    for (const Event& e : events) {
        switch (e.kind) {
            case Event::Kind::Header:
                to->onHeader(e.field, e.value);
                break;
            case Event::Kind::Start:
                to->onStartTransfer();
                break;
            case Event::Kind::Progress:
                to->onTransferProgress(e.bytes);
                break;
        }
    }
}

void TransferEvents::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.clear();
    finished_ = false;
}

}  // namespace skv
