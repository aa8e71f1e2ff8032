// libFuzzer entry point for a server's status line and reason phrase, as far
// as the failure text the user sees: a three-digit status or none, and a
// reason phrase and failure description that are plain, bounded text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "skv/platform/common/http/status_line.h"
#include "skv/platform/linux/http/curl_failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line = "HTTP/1.1 " + std::string(reinterpret_cast<const char*>(data), size);
    const skv::StatusLine parsed = skv::parseStatusLine(line);
    fuzz::require(parsed.status == 0 || (parsed.status >= 100 && parsed.status <= 999),
                  "status out of range", line);
    fuzz::require(parsed.reason.size() <= skv::kMaxReasonBytes, "reason too long", parsed.reason);
    fuzz::requirePlainText(parsed.reason, "the reason holds a control character");

    skv::TransferEnd end;
    end.responseCode = parsed.status;
    end.reason = parsed.reason;
    if (const auto failure = skv::failureOf(end))
        fuzz::requirePlainText(failure->description(),
                               "the failure description holds a control character");
    return 0;
}
