#pragma once
// The procedure error dialog that worker routines share, and the error tail
// handler built on it.

#include <string>

#include "runtime/error_tail.h"
#include "skv/core/ports.h"

namespace skv {

// Shows "<errortext> occurred in <module>, <section>, <procedure>" under the
// title "Application Error" with the stop icon, Retry (default) and Cancel.
// Returns kBoxRetry (4) or kBoxCancel (2); closing the box counts as Cancel.
int showprocerror(Dialogs& dialogs, const std::string& errortext, const std::string& modulelabel,
                  const std::string& sectionlabel, const std::string& procedurelabel);

// An error tail whose handler asks showprocerror with the routine's labels.
rt::ErrorTail procErrorTail(Dialogs& dialogs, std::string modulelabel, std::string sectionlabel,
                            std::string procedurelabel);

}  // namespace skv
