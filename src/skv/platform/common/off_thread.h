#pragma once
// Long work of an update (decoding a picture, writing or painting a large
// bitmap) runs on a worker thread while the window thread keeps handling
// events: the tray menu stays usable and an end signal ends the program at
// once instead of after the work.

#include <chrono>
#include <future>
#include <utility>

#include "skv/core/ports.h"

namespace skv {

// Runs work on a worker and returns its result; without a pump it runs on
// the calling thread. The caller's state that work touches must not be used
// by event handlers meanwhile (updates never overlap).
template <typename Work>
auto runOffThread(EventPump* pump, Work&& work) {
    if (pump == nullptr)
        return work();
    auto done = std::async(std::launch::async, std::forward<Work>(work));
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        pump->waitForEvents(20);
    }
    return done.get();
}

}  // namespace skv
