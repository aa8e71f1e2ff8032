#include "posix_program_end.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace skv {

void PosixProgramEnd::endProgram(int exitCode) {
    // Nothing written so far may be lost with the buffers.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(exitCode);
}

}  // namespace skv
