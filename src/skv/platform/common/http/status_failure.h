#pragma once
// A response whose status is not a success, as the fetch's failure: 20152
// with "<status> <reason>" as its description, the usual reason phrase
// standing in when the server sent none.

#include <string>

#include "runtime/runtime_error.h"

namespace skv {

rt::RuntimeError statusFailure(long status, const std::string& reason);

// The usual reason phrase of a status, for answers that come without one.
std::string standardReason(long status);

}  // namespace skv
