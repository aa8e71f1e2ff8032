#include "httpget.h"

#include <cstdio>
#include <utility>

#include "runtime/diagnostics.h"
#include "runtime/numeric.h"
#include "runtime/runtime_error.h"
#include "runtime/text.h"
#include "skv/core/outside_text.h"
#include "skv/core/settings_text.h"
#include "skv/retrieval/checkdata.h"
#include "skv/retrieval/failure_vocabulary.h"
#include "skv/retrieval/pause.h"

namespace skv {

namespace {

constexpr const char* kCrLf = "\r\n";

// Failure numbers of the component that do not make a transfer fail.
bool isIgnoredFailure(std::int32_t n) {
    return n == 25001 || n == 10000 || n == -10000 || n == 5001;
}

bool nonEmpty(const std::string& text) {
    return text > std::string();
}

}  // namespace

HttpGet::HttpGet(SkvContext& ctx, HttpGetPorts ports) : ctx_(ctx), ports_(std::move(ports)) {
    ports_.http.setEvents(this);
}

HttpGet::~HttpGet() {
    ports_.http.setEvents(nullptr);
}

void HttpGet::httpget(const std::string& urlfile, const std::string& locfile) {
    ctx_.pictureLastModified.clear();
    try {
        prepare(urlfile, locfile);
    } catch (const rt::RuntimeError& e) {
        ports_.log.reporterror(rt::standardDescription(e.number()), "skvfrm", "general", "httpget");
        ctx_.retrieveStatus = RetrieveStatus::VbError;
        return;
    }
    transfer(urlfile, locfile);
}

void HttpGet::prepare(const std::string& urlfile, const std::string& locfile) {
    HttpComponent& http = ports_.http;
    if (!fetchConfigured_) {
        http.setConfigured(true);
        fetchConfigured_ = true;
    }
    http.setUrl(urlfile);
    http.setProxyConnectionType(kProxyDirect);
    chooseProxy();
    // A stored password that could not be opened is not replaced by the empty
    // one: without it the fetch goes without credentials.
    const bool passwordUnopened =
        ctx_.UrlSettings.dpw.empty() && !ctx_.unopenedPasswords.dpw.empty();
    http.setUser(passwordUnopened ? std::string() : ctx_.UrlSettings.duid);
    http.setPassword(passwordUnopened ? std::string() : ctx_.UrlSettings.dpw);
    http.setUrl(urlfile);
    http.setLocalFile(locfile);
}

void HttpGet::chooseProxy() {
    HttpComponent& http = ports_.http;
    const ProxySettingsRecord& proxy = ctx_.ProxySettings;
    if (proxy.proxyAuto == rt::kTrue) {
        http.setAutomaticProxy(true);
        http.setProxyHost("*");
        http.setAutomaticProxyCredentials("", "");
        return;
    }
    if (proxy.proxyType == 1) {
        // The system's proxy with these credentials. They travel as two
        // values: joined into one text they could not be told apart again
        // when the user id holds a "*".
        http.setAutomaticProxy(true);
        http.setProxyHost("*");
        http.setAutomaticProxyCredentials(proxy.proxyUser, proxy.proxyPassword);
        return;
    }
    http.setAutomaticProxy(false);
    std::string proxyHost;
    if (nonEmpty(proxy.proxyAddress)) {
        proxyHost = proxy.proxyAddress;
    } else if (nonEmpty(proxy.proxyName)) {
        proxyHost = proxy.proxyName;
    }
    if (nonEmpty(proxyHost) && proxy.proxyPort > 0) {
        if (proxy.proxyTunnel == rt::kTrue)
            http.setProxyConnectionType(kProxyTunnel);
        http.setProxyHost(proxyHost);
        http.setProxyPort(proxy.proxyPort);
        if (nonEmpty(proxy.proxyUser) && nonEmpty(proxy.proxyPassword)) {
            http.setUser(proxy.proxyUser);
            http.setPassword(proxy.proxyPassword);
            const std::string value = http.authorization();
            http.setOtherHeaders("Proxy-Authorization: " + value + kCrLf);
        } else {
            const std::string host = http.host();
            http.setOtherHeaders("Host: " + host + kCrLf);
        }
    } else {
        http.setProxyHost("");
        http.setProxyPort(80);
        const std::string host = http.host();
        http.setOtherHeaders("Host: " + host + kCrLf);
    }
}

void HttpGet::transfer(const std::string& urlfile, const std::string& locfile) {
    HttpComponent& http = ports_.http;
    int retryCount = 0;
    int step = 7;
    while (step <= 8) {
        try {
            if (step == 7) {
                http.setTransferSetting(-1);
            } else {
                http.setAction(HttpAction::Get);
            }
            ++step;
        } catch (const rt::RuntimeError& e) {
            try {
                http.setAction(HttpAction::Reset);
            } catch (const rt::RuntimeError& resetFailure) {
                rt::report("skv: the HTTP component could not be reset after a failed transfer: " +
                           resetFailure.description());
            }
            const std::int32_t n = e.number();
            // retrieveMessage is shown in the tray and written to the log:
            // nothing from the server or the address may break it into lines.
            if (n == kHttpServerStatus) {
                ctx_.retrieveMessage = blankControlCharacters(serverstatusmessage(e.description()));
                ctx_.retrieveStatus = RetrieveStatus::ServerError;
                checkdata(locfile, ports_.log);
                return;
            }
            if (isIgnoredFailure(n)) {
                ++step;
                continue;
            }
            if (n == kHttpInterrupted && retryCount < 1) {
                ++retryCount;
                pause(2.0F, ports_.pump, ports_.clock, ports_.idle);
                step = 7;
                continue;
            }
            // The address is shown in the tray and the log: never with its password.
            FailureText failure = failuremessage(n, maskAddressCredentials(urlfile));
            ctx_.retrieveStatus = failure.status;
            ctx_.retrieveMessage = blankControlCharacters(failure.message);
            return;
        }
    }
    ctx_.retrieveStatus = RetrieveStatus::Ok;
}

void HttpGet::onTransferError(std::int16_t code, const std::string& description) {
    ports_.dialogs.messageBox(
        "Error:  " + std::to_string(code) + " " + blankControlCharacters(description), "Skyvane",
        BoxIcon::None, BoxButtons::Ok);
}

void HttpGet::onHeader(const std::string& field, const std::string& value) {
    if (rt::ucase(field) == "LAST-MODIFIED") {
        // Shown in the caption of the view around the home; a date is short.
        ctx_.pictureLastModified = withoutControlCharacters(value.substr(0, 100));
        return;
    }
    if (rt::ucase(field) != "CONTENT-LENGTH")
        return;
    try {
        ctx_.expectedSize = rt::textToInt32(value);
    } catch (const rt::RuntimeError&) {
        // A size beyond 32 bits or not a number: the progress text keeps the
        // size it had.
        rt::report("skv: ignoring the Content-Length \"" + blankControlCharacters(value) +
                   "\" of the download: it is not a whole number of at most 2147483647");
    }
}

void HttpGet::onStartTransfer() {
    transferStartTick_ = ports_.clock.tickCount();
}

void HttpGet::onTransferProgress(std::int32_t bytesTransferred) {
    // Unsigned difference: right across the tick counter's wrap-around.
    const std::uint32_t elapsed = ports_.clock.tickCount() - transferStartTick_;
    if (ports_.setProgressCaption) {
        ports_.setProgressCaption(progressCaption(bytesTransferred, ctx_.expectedSize, elapsed));
    }
}

std::string HttpGet::progressCaption(std::int32_t bytes, std::int32_t expected,
                                     std::uint32_t elapsedMs) {
    const double rate = elapsedMs > 0 ? double(bytes) * 1000.0 / double(elapsedMs) : 0.0;
    char rateText[64];
    std::snprintf(rateText, sizeof rateText, "%.0f", rt::roundHalfEven(rate));
    return "(transferred " + std::to_string(bytes) + " of " + std::to_string(expected) +
           " bytes at " + rateText + " bytes per second)";
}

}  // namespace skv
