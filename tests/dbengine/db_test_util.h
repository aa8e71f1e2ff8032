#pragma once
// Helpers for checking the engine's raised errors.

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/runtime_error.h"

namespace dbtest {

struct Raised {
    std::int32_t number = 0;  // 0 = nothing raised
    std::string description;
};

inline Raised raisedBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const rt::RuntimeError& e) {
        return {e.number(), e.description()};
    }
    return {};
}

}  // namespace dbtest
