#pragma once
// How the last fetch ended, as the program tells the outcomes apart, and the
// word each outcome is known by outside the program.

#include <optional>
#include <string_view>

namespace skv {

enum class RetrieveStatus {
    None,          // no fetch has ended yet
    Ok,            // the file arrived
    VbError,       // the fetch could not be prepared
    ServerError,   // the server answered with an error status
    HttpError,     // the transfer failed in HTTP
    WinsockError,  // the connection or the name lookup failed
};

// "" for None, otherwise "OK", "VBERROR", "SERVERERROR", "HTTPERROR",
// "WINSOCKERROR".
std::string_view retrieveStatusWord(RetrieveStatus status);

// The status a word stands for, compared exactly ("ok" is none of them);
// nothing for a word that is none of them.
std::optional<RetrieveStatus> retrieveStatusFromWord(std::string_view word);

}  // namespace skv
