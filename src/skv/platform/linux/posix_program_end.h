#pragma once
// The end of the program after "End Skyvane".

#include "skv/app/process_ports.h"

namespace skv {

// Ends the process at once. The command may be chosen while an update or a
// dialog waits inside its own event handling; leaving through the event loop
// would let that work go on (a fetch, a new wallpaper, another write of the
// settings file) after the shutdown has already run.
class PosixProgramEnd : public ProgramEnd {
  public:
    void endProgram(int exitCode) override;
};

}  // namespace skv
