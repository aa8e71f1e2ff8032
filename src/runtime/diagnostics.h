#pragma once
// The diagnostics port: where code without a user interface sends a sentence
// about something that went wrong beside the behaviour itself (a file it
// could not read, a value it ignored, a folder it could not use). One sink
// is installed for the whole process; until a program installs its own, and
// whenever none is installed, sentences go to the standard error stream.
// A program without a console (a GUI program on Windows) installs one that
// writes where its user or developer can read it.

#include <string_view>

namespace rt {

class Diagnostics {
  public:
    virtual ~Diagnostics() = default;
    // One whole sentence, as it is to be shown, without a line end. May be
    // called from any thread.
    virtual void report(std::string_view sentence) = 0;
};

// Sends the sentence to the installed sink.
void report(std::string_view sentence);

// Makes `sink` the process's sink (nullptr: the standard error stream) and
// returns the one it replaces (nullptr for the standard error stream). The
// sink must stay alive while it is installed.
Diagnostics* installDiagnostics(Diagnostics* sink);

}  // namespace rt
