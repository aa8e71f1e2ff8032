#pragma once
// The text of view.conf for a set of choices, in the form its reader takes:
// one "name = value" line each, after a comment that says what they mean.

#include <string>

#include "skv/view/view_choices.h"

namespace skv {

std::string viewChoicesText(const view::ViewChoices& choices);

}  // namespace skv
