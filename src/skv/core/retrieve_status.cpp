#include "retrieve_status.h"

#include <array>
#include <utility>

namespace skv {

namespace {

constexpr std::array<std::pair<RetrieveStatus, std::string_view>, 6> kWords{{
    {RetrieveStatus::None, ""},
    {RetrieveStatus::Ok, "OK"},
    {RetrieveStatus::VbError, "VBERROR"},
    {RetrieveStatus::ServerError, "SERVERERROR"},
    {RetrieveStatus::HttpError, "HTTPERROR"},
    {RetrieveStatus::WinsockError, "WINSOCKERROR"},
}};

}  // namespace

std::string_view retrieveStatusWord(RetrieveStatus status) {
    for (const auto& [s, word] : kWords) {
        if (s == status)
            return word;
    }
    return {};
}

std::optional<RetrieveStatus> retrieveStatusFromWord(std::string_view word) {
    for (const auto& [status, w] : kWords) {
        if (w == word)
            return status;
    }
    return std::nullopt;
}

}  // namespace skv
