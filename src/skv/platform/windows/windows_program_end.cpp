#include "skv/platform/windows/windows_program_end.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace skv {

void WindowsProgramEnd::endProgram(int exitCode) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

}  // namespace skv
