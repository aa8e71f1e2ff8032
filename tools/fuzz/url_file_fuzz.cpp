// libFuzzer entry point for the settings file reader (skvurl.dat): any text
// of at most the file's size bound is read without a crash, and what it
// reads is written back as a file that reads as the same six fields.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_checks.h"
#include "skv/app/url_file_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > skv::kMaxUrlFileBytes)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto record = skv::parseUrlFile(text);
    if (!record)
        return 0;
    for (const std::string* field :
         {&record->durl, &record->duid, &record->dpw, &record->nurl, &record->nuid, &record->npw})
        fuzz::requirePlainText(*field, "a field read holds a control character");
    const std::string written = skv::formatUrlFile(*record);
    const auto again = skv::parseUrlFile(written);
    fuzz::require(again.has_value(), "the written file does not read", written);
    fuzz::require(*again == *record, "the written file reads differently", written);
    return 0;
}
