#pragma once
// Fakes of the application ports that record every call into one shared
// journal, so a test can check the order of start-up and shutdown steps.

#include <optional>
#include <string>
#include <vector>

#include "runtime/runtime_error.h"
#include "skv/app/fake_timer.h"
#include "skv/app/password_protector.h"
#include "skv/app/process_ports.h"
#include "skv/app/tray_icon.h"
#include "skv/core/ports.h"

namespace skvtest {

using Journal = std::vector<std::string>;

class FakeTray : public skv::TrayIcon {
  public:
    explicit FakeTray(Journal& j) : j_(j) {}
    void add(const std::string& icon, const std::string& tip) override {
        j_.push_back("tray.add " + icon + " [" + tip + "]");
    }
    void modify(const std::string& icon, const std::string& tip) override {
        j_.push_back("tray.modify " + icon + " [" + tip + "]");
    }
    void remove() override { j_.push_back("tray.remove"); }
    void hideWindow() override { j_.push_back("window.hide"); }

  private:
    Journal& j_;
};

class FakeFolders : public skv::ProcessFolders {
  public:
    explicit FakeFolders(Journal& j) : j_(j) {}
    std::string tempPath;
    bool chdirWorks = true;
    bool logFolderWritable = true;
    std::string systemTempPath() override {
        j_.push_back("folders.temp");
        return tempPath;
    }
    rt::Outcome setCurrentFolder(const std::string& path) override {
        j_.push_back("folders.cd " + path);
        if (!chdirWorks)
            return rt::Outcome::failure("No such file or directory");
        return rt::Outcome::success();
    }
    bool isWritableFolder(const std::string&) override { return logFolderWritable; }

  private:
    Journal& j_;
};

class FakeEnd : public skv::ProgramEnd {
  public:
    explicit FakeEnd(Journal& j) : j_(j) {}
    void endProgram(int code) override { j_.push_back("end " + std::to_string(code)); }

  private:
    Journal& j_;
};

// Seals by tagging the text with the key's name and reversing it; a different
// key name, or a changed byte, does not open.
class FakeProtector : public skv::PasswordProtector {
  public:
    std::string key = "alice";
    bool broken = false;
    std::string_view prefix = skv::kSodiumFieldPrefix;
    std::string_view fieldPrefix() const override { return prefix; }
    std::string seal(const std::string& plain) override {
        if (broken)
            rt::raise(rt::kPermissionDenied);
        return key + "|" + std::string(plain.rbegin(), plain.rend());
    }
    std::optional<std::string> open(const std::string& sealed) override {
        const std::string tag = key + "|";
        if (!sealed.starts_with(tag))
            return std::nullopt;
        const std::string body = sealed.substr(tag.size());
        return std::string(body.rbegin(), body.rend());
    }
};

}  // namespace skvtest
