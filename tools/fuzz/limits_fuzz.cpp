// libFuzzer entry point for the limits file: any text gives limits within
// their ranges, and every complaint about it is a plain sentence.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_checks.h"
#include "skv/app/limits_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> complaints;
    const skv::ProgramLimits limits = skv::parseLimits(text, complaints);
    fuzz::require(limits.maxPictureMegapixels >= 1 &&
                      limits.maxPictureMegapixels <= skv::kHighestMaxPictureMegapixels,
                  "picture limit out of range");
    fuzz::require(limits.maxTransferSeconds >= 1 &&
                      limits.maxTransferSeconds <= skv::kHighestMaxTransferSeconds,
                  "transfer limit out of range");
    fuzz::require(
        limits.maxDownloadMib >= 1 && limits.maxDownloadMib <= skv::kHighestMaxDownloadMib,
        "download limit out of range");
    for (const std::string& complaint : complaints)
        fuzz::requirePlainText(complaint, "a complaint holds a control character");
    return 0;
}
