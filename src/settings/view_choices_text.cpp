#include "settings/view_choices_text.h"

namespace skv {

std::string viewChoicesText(const view::ViewChoices& choices) {
    std::string text =
        "# Written by skyvane-settings. view: whole picture or around the home; span_km: how\n"
        "# far the view around the home reaches; caption: on or off; metered: careful (small\n"
        "# pictures, at most one an hour on a metered connection) or normal.\n";
    text +=
        std::string("view = ") + (choices.view == view::ViewMode::Home ? "home" : "whole") + "\n";
    text += "span_km = " + std::to_string(choices.spanKm) + "\n";
    text += std::string("caption = ") + (choices.caption ? "on" : "off") + "\n";
    text += std::string("metered = ") +
            (choices.metered == view::MeteredMode::Careful ? "careful" : "normal") + "\n";
    return text;
}

}  // namespace skv
