#pragma once
// What the start-up frame and the shutdown need from the process itself.

#include <string>

#include "runtime/outcome.h"

namespace skv {

class ProcessFolders {
  public:
    virtual ~ProcessFolders() = default;
    // The user's private working folder with its trailing separator, or the
    // empty text when there is none.
    virtual std::string systemTempPath() = 0;
    // Makes path the current folder; on failure the system's errno-style
    // text says why.
    virtual rt::Outcome setCurrentFolder(const std::string& path) = 0;
    // True when path is a folder this process can write files into.
    virtual bool isWritableFolder(const std::string& path) = 0;
};

class ProgramEnd {
  public:
    virtual ~ProgramEnd() = default;
    // Ends the program with the exit code at once; it does not return.
    virtual void endProgram(int exitCode) = 0;
};

}  // namespace skv
