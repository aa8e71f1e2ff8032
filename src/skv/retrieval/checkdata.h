#pragma once
// The look at the local file after a server error status.

#include <string>

#include "skv/core/message_log.h"

namespace skv {

// Opens the local file for reading, takes its length and closes it. A file
// that cannot be opened or read is reported through reporterror with the
// labels "httpfile1", "general", "checkdata"; nothing is passed on.
void checkdata(const std::string& locfile, MessageLog& log);

}  // namespace skv
