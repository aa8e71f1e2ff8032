// The words a fetch's outcome is known by outside the program, and back.

#include "skv/core/retrieve_status.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using skv::RetrieveStatus;

TEST(RetrieveStatus, EachStatusHasItsWordAndTheWordGivesItBack) {
    const struct {
        RetrieveStatus status;
        const char* word;
    } cases[] = {
        {RetrieveStatus::None, ""},
        {RetrieveStatus::Ok, "OK"},
        {RetrieveStatus::VbError, "VBERROR"},
        {RetrieveStatus::ServerError, "SERVERERROR"},
        {RetrieveStatus::HttpError, "HTTPERROR"},
        {RetrieveStatus::WinsockError, "WINSOCKERROR"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(skv::retrieveStatusWord(c.status), c.word);
        EXPECT_EQ(skv::retrieveStatusFromWord(c.word), c.status) << c.word;
    }
}

TEST(RetrieveStatus, OtherWordsStandForNoStatus) {
    for (const std::string word : {"ok", "NOTOK", "OK ", "httperror", "ERROR"})
        EXPECT_FALSE(skv::retrieveStatusFromWord(word).has_value()) << word;
}

}  // namespace
