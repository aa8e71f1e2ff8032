/*
 * Builds the fallback settings from two build-time addresses, with user ids and passwords empty;
 * compilation stops if either is undefined.
 */
#include "url_defaults.h"

#ifndef SKYVANE_DEFAULT_DAY_URL
#error "SKYVANE_DEFAULT_DAY_URL is set by the build"
#endif
#ifndef SKYVANE_DEFAULT_NIGHT_URL
#error "SKYVANE_DEFAULT_NIGHT_URL is set by the build"
#endif

namespace skv {

UrlSettingsRecord defaultUrlSettings() {
    return {SKYVANE_DEFAULT_DAY_URL, "", "", SKYVANE_DEFAULT_NIGHT_URL, "", ""};
}

}  // namespace skv
