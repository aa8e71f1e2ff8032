/*
 * Turns an engine error number and its description into a thrown rt::RuntimeError, and quotes
 * names.
 */
#include "errors.h"

#include "runtime/runtime_error.h"

namespace dbengine {

void fail(std::int32_t number, const std::string& description) {
    throw rt::RuntimeError(number, description);
}

std::string quoted(const std::string& name) {
    return "'" + name + "'";
}

}  // namespace dbengine
