#pragma once
// Program-wide state of skv, in one explicit object that is passed to the
// routines that read or write it. The names are the ones the whole program
// uses for these values.

#include <cstdint>
#include <string>

#include "runtime/numeric.h"
#include "skv/core/retrieve_status.h"

namespace skv {

// The user-preference record loaded once at start-up; every field starts at
// 0 or the empty text.
struct UserPrefsRecord {
    rt::Int16 kelpoll = 0;
    rt::Int16 kelpollinterval = 0;
    rt::Int16 kelpoll2 = 0;
    rt::Int16 kelpollinterval2 = 0;
    rt::Int16 kelpoll3 = 0;
    rt::Int16 kelpollinterval3 = 0;
    rt::Int16 kelpollhangup = 0;
    std::string kelproxyidaddress;
    std::string kelproxyidname;
    std::string kelproxyport;
    std::string kelproxyuserid;
    std::string kelproxypw;
    rt::Int16 kelproxyauto = 0;
    rt::Int16 kelproxytunnel = 0;
    rt::Int16 kelproxytype = 0;
    rt::Int16 kelstarttimer = 0;
    std::string hname;
    std::string hstate;
    std::string htype;
    rt::Int16 skvrun = 0;
};

// The picture addresses and their credentials.
struct UrlSettingsRecord {
    std::string durl;
    std::string duid;
    std::string dpw;
    std::string nurl;
    std::string nuid;
    std::string npw;
    bool operator==(const UrlSettingsRecord&) const = default;
};

// Password fields of the settings file, in their stored (sealed) form, that
// this user's key could not open when the file was read; empty when none.
// Such a field is written back unchanged until a new password is entered,
// and no credentials are sent in its place.
struct UnopenedPasswordsRecord {
    std::string dpw;
    std::string npw;
};

// The proxy values a fetch uses, copied from the preferences before each update.
struct ProxySettingsRecord {
    std::string proxyAddress;
    std::string proxyName;
    rt::Int16 proxyPort = 0;
    std::string proxyUser;
    std::string proxyPassword;
    rt::Int16 proxyAuto = 0;
    rt::Int16 proxyType = 0;
    rt::Int16 proxyTunnel = 0;
};

// Sunrise and sunset in minutes after local midnight.
struct DayWindowRecord {
    rt::Int16 sunrise = 0;
    rt::Int16 sunset = 0;
};

struct ZoneStateRecord {
    rt::Int16 standardOffset = 0;
    rt::Int16 daylightAdjust = 0;
    rt::Bool16 daylightActive = rt::kFalse;
};

// Where start-up placed the home (latitude 27, longitude -82 when it could
// not); a new installation's picture addresses are chosen for it.
struct HomePositionRecord {
    float latitude = 27.0F;
    float longitude = -82.0F;
};

struct SkvContext {
    std::string appPath;   // folder of the program file, no trailing separator
    std::string tempPath;  // private working folder, with its trailing separator
    UserPrefsRecord userprefs;
    UrlSettingsRecord UrlSettings;
    UnopenedPasswordsRecord unopenedPasswords;
    ProxySettingsRecord ProxySettings;
    DayWindowRecord DayWindow;
    ZoneStateRecord ZoneState;
    HomePositionRecord homePosition;
    float pi = 0.0F;
    rt::Bool16 updatePending = rt::kFalse;
    RetrieveStatus retrieveStatus = RetrieveStatus::None;
    std::string retrieveMessage;
    std::string statusText;
    std::string logMessage;
    rt::Int32 expectedSize = 0;
    // The Last-Modified line of the last download's answer ("" when none).
    std::string pictureLastModified;
};

}  // namespace skv
