#pragma once
// The error tail of a worker routine: each step runs in turn; when a step
// raises a runtime error, the routine's handler is asked what to do. Retry
// goes on with the next step (what the failed step would have stored is not
// stored); Cancel makes the routine return.
//
// A step that stores a struct returned by a call that can fail stores it from
// a local (`const T got = call(); target = got;`): assigned straight from the
// call, GCC at -O2 may treat the call as the target's first write and drop
// the target's earlier value, which the routine still reads after a Retry.

#include <functional>
#include <utility>

#include "runtime_error.h"

namespace rt {

enum class TailAnswer { Retry, Cancel };

class ErrorTail {
  public:
    using Handler = std::function<TailAnswer(const RuntimeError&)>;

    explicit ErrorTail(Handler handler) : handler_(std::move(handler)) {}

    // Runs one step. Returns true when the routine goes on (the step worked,
    // or it failed and the answer was Retry); false when it must return.
    template <typename Step>
    bool run(Step&& step) {
        lastFailed_ = false;
        try {
            std::forward<Step>(step)();
            return true;
        } catch (const RuntimeError& e) {
            lastFailed_ = true;
            return handler_(e) == TailAnswer::Retry;
        }
    }

    // True when the step last run raised an error (and the answer was Retry).
    bool lastFailed() const noexcept { return lastFailed_; }

  private:
    Handler handler_;
    bool lastFailed_ = false;
};

}  // namespace rt
