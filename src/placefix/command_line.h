#pragma once
// What placefix was asked to do by its command line. Without arguments it
// corrects the database; with any argument it changes nothing.

#include <string>

namespace placefix {

enum class Request { Correct, Help, Version, Unknown };

struct CommandLine {
    Request request = Request::Correct;
    std::string unknown;  // the first argument not understood, control characters blanked
};

CommandLine readCommandLine(int argc, const char* const* argv);

// What --help prints: what is corrected, in which file, the exit statuses.
std::string usageText();

}  // namespace placefix
