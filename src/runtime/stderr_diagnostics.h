#pragma once
// The diagnostics sink of a program with a console: each sentence on a line
// of its own on the standard error stream.

#include "runtime/diagnostics.h"

namespace rt {

class StderrDiagnostics : public Diagnostics {
  public:
    void report(std::string_view sentence) override;
};

}  // namespace rt
