#pragma once
// The end of the program after "End Skyvane" on Windows.

#include "skv/app/process_ports.h"

namespace skv {

// Flushes the C and C++ streams and ends the process at once (std::_Exit:
// no static destructors, no atexit handlers), for the reason the Linux
// adapter gives: the command may run inside an update's or a dialog's own
// message loop, and leaving through the outer loop would let that work go on.
class WindowsProgramEnd : public ProgramEnd {
  public:
    [[noreturn]] void endProgram(int exitCode) override;
};

}  // namespace skv
