// libFuzzer entry point for the view choices file: any text gives choices
// within their ranges, and every complaint about it is a plain sentence.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_checks.h"
#include "skv/view/view_choices.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> complaints;
    const skv::view::ViewChoices choices = skv::view::parseViewChoices(text, complaints);
    fuzz::require(
        choices.spanKm >= skv::view::kLeastSpanKm && choices.spanKm <= skv::view::kGreatestSpanKm,
        "span out of range");
    fuzz::require(
        choices.view == skv::view::ViewMode::Whole || choices.view == skv::view::ViewMode::Home,
        "view is neither whole nor home");
    fuzz::require(choices.metered == skv::view::MeteredMode::Careful ||
                      choices.metered == skv::view::MeteredMode::Normal,
                  "metered is neither careful nor normal");
    for (const std::string& complaint : complaints)
        fuzz::requirePlainText(complaint, "a complaint holds a control character");
    return 0;
}
