#pragma once
// The picture addresses a new installation starts with (build settings).

#include "skv/core/context.h"

namespace skv {

UrlSettingsRecord defaultUrlSettings();

}  // namespace skv
