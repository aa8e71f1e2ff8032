#include "command_line.h"

#include <string_view>

namespace placefix {

namespace {

// An argument is shown back to the user: no byte of it may steer the terminal.
std::string printable(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    }
    return shown;
}

}  // namespace

CommandLine readCommandLine(int argc, const char* const* argv) {
    if (argc < 2)
        return {};
    const std::string_view first = argv[1];
    if (argc == 2 && (first == "--help" || first == "-h"))
        return {Request::Help, {}};
    if (argc == 2 && first == "--version")
        return {Request::Version, {}};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg != "--help" && arg != "-h" && arg != "--version")
            return {Request::Unknown, printable(arg)};
    }
    return {Request::Unknown, printable(argv[2])};
}

std::string usageText() {
    return "Usage: placefix [--help | --version]\n"
           "\n"
           "Corrects one county in Skyvane's places database: the Florida county\n"
           "stored as \"Dade County\" becomes \"Miami Dade County\" with county code 86.\n"
           "Nothing else is changed, and a database already corrected is left as it is.\n"
           "\n"
           "The database is database/places.mdb in Skyvane's application folder: the\n"
           "folder of this program when you can write it and it is not an installed\n"
           "copy, otherwise your own folder $XDG_DATA_HOME/skyvane/ (by default\n"
           "~/.local/share/skyvane/).\n"
           "\n"
           "Exit status: 0 corrected or already correct; 1 the database could not be\n"
           "corrected (stderr says why, nothing was written); 2 an argument was not\n"
           "understood (nothing was done).\n";
}

}  // namespace placefix
