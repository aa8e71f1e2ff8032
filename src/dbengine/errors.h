#pragma once
// Raising the engine's errors: each carries a classic engine number and a
// description that names the file, table, index or column involved.

#include <cstdint>
#include <string>

namespace dbengine {

[[noreturn]] void fail(std::int32_t number, const std::string& description);

// 'name' in single quotes, the way the descriptions quote every name.
std::string quoted(const std::string& name);

}  // namespace dbengine
