#include "skv/app/update/update_rules.h"

#include "runtime/runtime_error.h"
#include "runtime/text.h"
#include "skv/suntime/day_window.h"

namespace skv {

bool tickRunsUpdate(int minute, rt::Bool16 updatePending) {
    return minute == 0 || minute == 15 || minute == 30 || minute == 45 ||
           updatePending == rt::kTrue;
}

rt::Int16 minuteOfDay(int hour, int minute) {
    return rt::add16(rt::mul16(static_cast<rt::Int16>(hour), 60), static_cast<rt::Int16>(minute));
}

const std::string& chooseAddress(rt::Int16 now, const DayWindowRecord& window,
                                 const UrlSettingsRecord& urls) {
    return inDayPictureWindow(now, window) ? urls.durl : urls.nurl;
}

bool isPngAddress(const std::string& address) {
    const std::string tail = address.size() > 3 ? address.substr(address.size() - 3) : address;
    return rt::ucase(tail) == "PNG";
}

ProxyPortReading readProxyPort(const std::string& text) {
    if (text.find_first_not_of(" \t") == std::string::npos)
        return {0, true};
    try {
        return {rt::textToInt16(text), true};
    } catch (const rt::RuntimeError&) {
        return {0, false};
    }
}

ProxySettingsRecord proxySettingsFrom(const UserPrefsRecord& prefs, rt::Int16 port) {
    ProxySettingsRecord p;
    p.proxyAddress = prefs.kelproxyidaddress;
    p.proxyName = prefs.kelproxyidname;
    p.proxyPort = port;
    p.proxyUser = prefs.kelproxyuserid;
    p.proxyPassword = prefs.kelproxypw;
    p.proxyAuto = prefs.kelproxyauto;
    p.proxyType = prefs.kelproxytype;
    p.proxyTunnel = prefs.kelproxytunnel;
    return p;
}

}  // namespace skv
