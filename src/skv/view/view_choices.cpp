#include "skv/view/view_choices.h"

#include <charconv>

#include "skv/core/outside_text.h"
#include "skv/core/setting_lines.h"

namespace skv::view {
namespace {

// One choice: sets `choices` from `value`, or says which values it takes.
using Setter = bool (*)(std::string_view value, ViewChoices& choices);

struct Choice {
    std::string_view name;
    Setter set;
    const char* values;  // for the complaint: "must be ..."
};

bool setView(std::string_view v, ViewChoices& c) {
    if (v == "whole" || v == "home") {
        c.view = v == "whole" ? ViewMode::Whole : ViewMode::Home;
        return true;
    }
    return false;
}

bool setSpan(std::string_view v, ViewChoices& c) {
    int km = 0;
    const auto [end, failed] = std::from_chars(v.data(), v.data() + v.size(), km);
    if (failed != std::errc() || end != v.data() + v.size() || km < kLeastSpanKm ||
        km > kGreatestSpanKm)
        return false;
    c.spanKm = km;
    return true;
}

bool setCaption(std::string_view v, ViewChoices& c) {
    if (v == "on" || v == "off") {
        c.caption = v == "on";
        return true;
    }
    return false;
}

bool setMetered(std::string_view v, ViewChoices& c) {
    if (v == "careful" || v == "normal") {
        c.metered = v == "careful" ? MeteredMode::Careful : MeteredMode::Normal;
        return true;
    }
    return false;
}

constexpr Choice kChoices[] = {
    {"view", setView, "\"whole\" or \"home\""},
    {"span_km", setSpan, "a whole number of kilometres from 100 to 20000 (600, 1500, 3000)"},
    {"caption", setCaption, "\"on\" or \"off\""},
    {"metered", setMetered, "\"careful\" or \"normal\""},
};

}  // namespace

ViewChoices parseViewChoices(std::string_view text, std::vector<std::string>& complaints) {
    ViewChoices choices;
    forEachSettingLine(
        text, complaints,
        [&choices](const std::string& where, std::string_view name,
                   std::string_view value) -> std::optional<std::string> {
            const Choice* choice = nullptr;
            for (const Choice& c : kChoices) {
                if (c.name == name)
                    choice = &c;
            }
            if (choice == nullptr)
                return where + "unknown setting \"" + blankControlCharacters(name) + "\"";
            if (!choice->set(value, choices))
                return where + std::string(choice->name) + " must be " + choice->values +
                       ", not \"" + blankControlCharacters(value) + "\"";
            return std::nullopt;
        });
    return choices;
}

std::string viewChoicesPath(const char* xdgConfigHome, const char* home) {
    return userSettingsFilePath(xdgConfigHome, home, "view.conf");
}

ViewChoices readViewChoicesFile(const std::string& path) {
    const std::optional<std::string> text =
        readSettingLinesFile(path, "view choices file", "default view choices");
    if (!text)
        return {};
    std::vector<std::string> complaints;
    const ViewChoices choices = parseViewChoices(*text, complaints);
    reportSettingComplaints(path, complaints);
    return choices;
}

}  // namespace skv::view
