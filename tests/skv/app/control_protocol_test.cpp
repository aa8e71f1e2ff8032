// The control channel's line protocol: which request lines are taken and
// which are refused with a reason, the reply lines skv sends and how the
// other end reads them back, and what skv remembers of its updates for the
// status.

#include "skv/app/control_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "skv/app/update_record.h"
#include "support/fakes.h"

namespace {

using skv::ControlRequest;
using skv::SkvStatus;

TEST(ControlProtocol, RequestLinesAreTakenOnlyAsExactWords) {
    // A row with a request expects acceptance and leaves refusal empty; a row without one expects
    // a refusal that begins with the given text.
    struct Case {
        std::string line;
        std::optional<ControlRequest> request;
        std::string refusal;  // the start of the reason
    };
    const std::string unknown = "unknown request";
    // The NUL row passes its length of 4 explicitly; built from the literal alone the string would
    // stop at the NUL and be the valid word "end". 63 bytes is the longest line that is still
    // compared with the known words, and 64 is refused for length. No trimming takes place, so a
    // space before or after a word makes it unknown.
    const Case cases[] = {
        {"status", ControlRequest::Status, ""},
        {"update", ControlRequest::Update, ""},
        {"end", ControlRequest::End, ""},
        {"", std::nullopt, unknown},
        {"Status", std::nullopt, unknown},
        {"status ", std::nullopt, unknown},
        {" end", std::nullopt, unknown},
        {"update now", std::nullopt, unknown},
        {"quit", std::nullopt, unknown},
        {"status\r", std::nullopt, "the request holds a control character"},
        {std::string("end\0", 4), std::nullopt, "the request holds a control character"},
        {"up\tdate", std::nullopt, "the request holds a control character"},
        {"end\x7f", std::nullopt, "the request holds a control character"},
        {"\x1b[2Jstatus", std::nullopt, "the request holds a control character"},
        {std::string(63, 'x'), std::nullopt, unknown},
        {std::string(64, 'x'), std::nullopt, "the request is longer than 63 bytes"},
        {"status" + std::string(100, ' '), std::nullopt, "the request is longer than 63 bytes"},
    };
    for (const Case& c : cases) {
        const auto parsed = skv::parseControlRequest(c.line);
        // The ASSERT ends the test on a mismatch, so below it *parsed is read only after success
        // and why() only after a refusal.
        ASSERT_EQ(parsed.ok(), c.request.has_value()) << '"' << c.line << '"';
        if (c.request) {
            EXPECT_EQ(*parsed, *c.request) << c.line;
        } else {
            // Only the beginning is compared, because a reason may go on after the text in the
            // table.
            EXPECT_TRUE(parsed.why().starts_with(c.refusal)) << c.line << ": " << parsed.why();
        }
    }
}

TEST(ControlProtocol, RepliesAreSingleLinesThatReadBackAsSent) {
    // The status is written in its member order (time, text, age), but the line carries time, age,
    // text, with the free text last.
    struct Case {
        SkvStatus status;
        std::string line;
    };
    // An absent age is sent as "-", which keeps it apart from 0, the age of a picture that has
    // just arrived. Empty times and texts still keep their tabs, so the number of fields does not
    // change.
    const Case cases[] = {
        {{"", "", std::nullopt}, "ok status\t\t-\t\n"},
        {{"2026-12-18 08:30:12", "Skyvane status - OK", 734},
         "ok status\t2026-12-18 08:30:12\t734\tSkyvane status - OK\n"},
        {{"2026-12-18 08:45:00", "Skyvane status - Rretrieve error- 404 Not Found", 0},
         "ok status\t2026-12-18 08:45:00\t0\tSkyvane status - Rretrieve error- 404 Not Found\n"},
    };
    for (const Case& c : cases) {
        const std::string reply = skv::statusReply(c.status);
        EXPECT_EQ(reply, c.line);
        // The parser takes the line without its newline, so the last character is cut off first.
        const auto read =
            skv::parseControlReply(ControlRequest::Status, reply.substr(0, reply.size() - 1));
        ASSERT_TRUE(read.ok()) << read.why();
        EXPECT_EQ(*read, c.status);
    }
    EXPECT_EQ(skv::acceptedReply(ControlRequest::Update), "ok update\n");
    EXPECT_EQ(skv::acceptedReply(ControlRequest::End), "ok end\n");
    EXPECT_TRUE(skv::parseControlReply(ControlRequest::Update, "ok update").ok());
    EXPECT_TRUE(skv::parseControlReply(ControlRequest::End, "ok end").ok());
}

// A server's text in the status (or in a refusal) cannot add a line, a
// field or an escape sequence, and a long one is cut on a character border.
TEST(ControlProtocol, OutsideTextsInRepliesAreBlankedAndCut) {
    // Each control byte turns into one space: CR and LF give the two spaces after "bad", the tab
    // gives one before "x" and the escape byte one before "[31m". The printable rest of the escape
    // sequence stays as plain text.
    const std::string hostile = "error- bad\r\nok end\tx\x1b[31m";
    const std::string reply = skv::statusReply({"2026-12-18 08:30:12", hostile, 5});
    EXPECT_EQ(reply.find('\n'), reply.size() - 1);
    // The three tabs are the separators of the reply itself. A tab let through from the text would
    // be a fourth, and the parser would then refuse the reply as unreadable.
    EXPECT_EQ(std::count(reply.begin(), reply.end(), '\t'), 3);
    const auto read =
        skv::parseControlReply(ControlRequest::Status, reply.substr(0, reply.size() - 1));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->statusText, "error- bad  ok end x [31m");

    // Each é takes two bytes, the first one bytes 300 and 301. Keeping 300 bytes would leave a
    // lone C3 at the end, which is not valid UTF-8, so the whole character goes and 299 letters
    // remain.
    std::string longText(299, 'a');
    longText += "\xc3\xa9\xc3\xa9";  // "éé": the cut falls inside the first
    const std::string longReply = skv::statusReply({"", longText, std::nullopt});
    EXPECT_LE(longReply.size(), skv::kMaxReplyBytes);
    const auto cut =
        skv::parseControlReply(ControlRequest::Status, longReply.substr(0, longReply.size() - 1));
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(cut->statusText, std::string(299, 'a'));

    EXPECT_EQ(skv::refusalReply("bad\nline"), "error bad line\n");
}

TEST(ControlProtocol, RepliesThatDoNotFitTheRequestAreRefused) {
    struct Case {
        ControlRequest request;
        std::string line;
        std::string why;
    };
    const std::string unreadable = "Skyvane gave a status that cannot be read";
    const std::string misfit = "Skyvane gave an answer that does not fit the request";
    // An "error " line is a refusal for whichever request was sent, and the text after the prefix
    // becomes the reason. A status must hold the words "ok status" and exactly three further
    // fields, with an age made of digits that fits its range; -1, 12a and 9999999999999 all fail.
    // The other requests accept only their own line, so even a trailing space makes it a misfit.
    const Case cases[] = {
        {ControlRequest::Status, "error unknown request", "unknown request"},
        {ControlRequest::Update, "error the request holds a control character",
         "the request holds a control character"},
        {ControlRequest::Status, "ok status", unreadable},
        {ControlRequest::Status, "ok status\tx\t1", unreadable},
        {ControlRequest::Status, "ok status\tx\t1\ttext\tmore", unreadable},
        {ControlRequest::Status, "ok status\tx\t-1\ttext", unreadable},
        {ControlRequest::Status, "ok status\tx\t12a\ttext", unreadable},
        {ControlRequest::Status, "ok status\tx\t9999999999999\ttext", unreadable},
        {ControlRequest::Status, "ok update\tx\t1\ttext", unreadable},
        {ControlRequest::Update, "ok end", misfit},
        {ControlRequest::End, "ok end ", misfit},
        {ControlRequest::End, "", misfit},
    };
    for (const Case& c : cases) {
        const auto read = skv::parseControlReply(c.request, c.line);
        ASSERT_FALSE(read.ok()) << c.line;
        EXPECT_EQ(read.why(), c.why) << c.line;
    }
}

// The last update's time is its outcome's; the picture's age counts from
// the last update that brought one, across the tick counter's wrap-around.
TEST(UpdateRecord, RemembersTheLastOutcomeAndThePicturesArrival) {
    skvtest::FakeClock clock;
    skv::UpdateRecord record(clock);
    // Before the first outcome there is neither a time nor an age; the text passed in is handed
    // through as it is.
    EXPECT_EQ(record.status("x"), (SkvStatus{"", "x", std::nullopt}));

    // 0xFFFFFC18 is 2^32 - 1000, so the counter passes zero during the 125 seconds added below and
    // ends at 124000. Only an unsigned 32-bit difference still gives 125000 ms; comparing the two
    // readings directly would make the picture appear to come from the future.
    clock.ticks = 0xFFFFFC18u;  // one second before the wrap-around
    record.outcomeReported(true);
    EXPECT_EQ(record.status("Skyvane status - OK").lastUpdate, "2008-03-07 15:05:09");
    clock.advanceMs(125 * 1000);
    // A failed update moves the time of the last update on but leaves the picture's arrival alone.
    // That is why the time is 125 seconds later than before while the age is 125 and not 0.
    record.outcomeReported(false);
    const SkvStatus failed = record.status("Skyvane status - Rretrieve error- timeout");
    EXPECT_EQ(failed.lastUpdate, "2008-03-07 15:07:14");
    EXPECT_EQ(failed.pictureAgeSeconds, 125);
    EXPECT_EQ(failed.statusText, "Skyvane status - Rretrieve error- timeout");
}

}  // namespace
