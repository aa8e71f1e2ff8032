#pragma once
// An HTTP component that records every property access in order, raises
// chosen failures at chosen accesses and delivers scripted events during a
// transfer.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "runtime/runtime_error.h"
#include "skv/retrieval/http_component.h"

namespace skvtest {

class FakeHttpComponent : public skv::HttpComponent {
  public:
    struct Failure {
        std::string call;  // e.g. "action=1"
        std::int32_t number;
        std::string description;
    };

    std::vector<std::string> calls;
    std::deque<Failure> failures;  // each raised once, at the first matching call
    std::string authorizationValue = "Basic cHJveHl1c2VyOnByb3h5cHc=";
    std::string hostValue = "pictures.example";
    // Runs inside every "action=1" before it returns or fails.
    std::function<void(skv::HttpEvents&)> duringGet;
    skv::HttpEvents* events = nullptr;

    void setEvents(skv::HttpEvents* e) override { events = e; }
    void setConfigured(bool on) override { record("configured=" + flag(on)); }
    void setUrl(const std::string& url) override { record("url=" + url); }
    void setProxyConnectionType(std::int32_t type) override {
        record("connectionType=" + std::to_string(type));
    }
    void setAutomaticProxy(bool on) override { record("automatic=" + flag(on)); }
    void setProxyHost(const std::string& host) override { record("proxyHost=" + host); }
    void setAutomaticProxyCredentials(const std::string& user,
                                      const std::string& password) override {
        record("automaticProxyCredentials=" + user + "|" + password);
    }
    void setProxyPort(std::int32_t port) override { record("proxyPort=" + std::to_string(port)); }
    void setUser(const std::string& user) override { record("user=" + user); }
    void setPassword(const std::string& password) override { record("password=" + password); }
    std::string authorization() override {
        record("read authorization");
        return authorizationValue;
    }
    std::string host() override {
        record("read host");
        return hostValue;
    }
    void setOtherHeaders(const std::string& lines) override { record("headers=" + lines); }
    void setLocalFile(const std::string& path) override { record("localFile=" + path); }
    void setTransferSetting(std::int32_t value) override {
        record("setting26=" + std::to_string(value));
    }
    void setAction(skv::HttpAction action) override {
        const std::string call = "action=" + std::to_string(static_cast<int>(action));
        calls.push_back(call);
        if (action == skv::HttpAction::Get && duringGet && events != nullptr)
            duringGet(*events);
        raiseIfScripted(call);
    }

    // The calls that start with a prefix, in order.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : calls) {
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        }
        return out;
    }

  private:
    static std::string flag(bool on) { return on ? "true" : "false"; }

    void record(const std::string& call) {
        calls.push_back(call);
        raiseIfScripted(call);
    }

    void raiseIfScripted(const std::string& call) {
        for (auto it = failures.begin(); it != failures.end(); ++it) {
            if (it->call == call) {
                const Failure f = *it;
                failures.erase(it);
                rt::raise(f.number, f.description);
            }
        }
    }
};

}  // namespace skvtest
