#include "skv/view/view_choices.h"

#include <charconv>

#include "files/bounded_read.h"
#include "runtime/diagnostics.h"
#include "skv/core/outside_text.h"

namespace skv::view {
namespace {

// A choices file is a few lines; more than this is not one.
constexpr std::size_t kMaxChoicesFileBytes = 64 * 1024;

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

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
    int lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            complaints.push_back(where + "expected \"name = value\"");
            continue;
        }
        const std::string_view name = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        const Choice* choice = nullptr;
        for (const Choice& c : kChoices) {
            if (c.name == name)
                choice = &c;
        }
        if (choice == nullptr) {
            complaints.push_back(where + "unknown setting \"" + blankControlCharacters(name) +
                                 "\"");
            continue;
        }
        if (!choice->set(value, choices)) {
            complaints.push_back(where + std::string(choice->name) + " must be " + choice->values +
                                 ", not \"" + blankControlCharacters(value) + "\"");
        }
    }
    return choices;
}

std::string viewChoicesPath(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        return std::string(xdgConfigHome) + "/skyvane/view.conf";
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.config/skyvane/view.conf";
    return {};
}

ViewChoices readViewChoicesFile(const std::string& path) {
    const files::BoundedRead read = files::readRegularFileAtMost(path, kMaxChoicesFileBytes + 1);
    switch (read.status) {
        case files::ReadStatus::Missing:
            return {};
        case files::ReadStatus::NotRegular:
            rt::report("skv: " + path + " is not a regular file; using the default view choices");
            return {};
        case files::ReadStatus::OpenFailed:
        case files::ReadStatus::ReadFailed:
            rt::report("skv: " + path + " cannot be read (" + read.error.message() +
                       "); using the default view choices");
            return {};
        case files::ReadStatus::Read:
            break;
    }
    if (read.bytes.size() > kMaxChoicesFileBytes) {
        rt::report("skv: " + path + " is larger than " +
                   std::to_string(kMaxChoicesFileBytes / 1024) +
                   " KiB, which no view choices file is; using the default view choices");
        return {};
    }
    std::vector<std::string> complaints;
    const ViewChoices choices = parseViewChoices(read.bytes, complaints);
    for (const std::string& complaint : complaints)
        rt::report("skv: " + path + ", " + complaint + "; using the default");
    return choices;
}

}  // namespace skv::view
