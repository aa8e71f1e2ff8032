#pragma once
// Fakes of the ports only the program object uses: the single-instance lock,
// the control channel, the application folder, the tray notification, the desktop session, the
// wallpaper's end-of-run clean-up, the heap and the host look-up. They record
// into the journal of app_fakes.h, so a test sees the order of every step.

#include <functional>
#include <string>
#include <vector>

#include "app_fakes.h"
#include "skv/app/program_ports.h"
#include "skv/retrieval/host_lookup.h"

namespace skvtest {

class FakeLock : public skv::InstanceLock {
  public:
    explicit FakeLock(Journal& j) : j_(j) {}
    skv::LockReport report;
    skv::LockReport take() override {
        j_.push_back("lock.take");
        return report;
    }

  private:
    Journal& j_;
};

// Hands the test the program's answer, as the socket would for each line.
class FakeControlChannel : public skv::ControlChannel {
  public:
    explicit FakeControlChannel(Journal& j) : j_(j) {}
    std::function<std::string(const std::string&)> answer;
    std::string open(std::function<std::string(const std::string&)> a) override {
        j_.push_back("channel.open");
        answer = std::move(a);
        return problem;
    }
    void close() override { j_.push_back("channel.close"); }
    std::string problem;

  private:
    Journal& j_;
};

class FakeAppFolder : public skv::AppFolderChooser {
  public:
    explicit FakeAppFolder(Journal& j) : j_(j) {}
    skv::AppFolderReport report;
    skv::AppFolderReport choose() override {
        j_.push_back("appfolder.choose");
        return report;
    }

  private:
    Journal& j_;
};

class FakeNotifier : public skv::TrayNotifier {
  public:
    explicit FakeNotifier(Journal& j) : j_(j) {}
    std::function<void()> clicked;
    void notify(const std::string& title, const std::string&,
                std::function<void()> onClick) override {
        j_.push_back("notify " + title);
        clicked = std::move(onClick);
    }

  private:
    Journal& j_;
};

// Commands handed to later() wait until the test runs the event loop.
class FakeSession : public skv::DesktopSession {
  public:
    explicit FakeSession(Journal& j) : j_(j) {}
    bool trayHost = true;
    skv::LaunchReport launch{true, "/opt/skyvane/skyvane-settings"};
    std::vector<std::function<void()>> queued;
    bool trayHostPresent() override {
        j_.push_back("session.trayhost");
        return trayHost;
    }
    skv::LaunchReport startSettings() override {
        j_.push_back("session.settings");
        return launch;
    }
    void later(std::function<void()> command) override {
        j_.push_back("session.later");
        queued.push_back(std::move(command));
    }
    void runEventLoop() {
        auto commands = std::move(queued);
        queued.clear();
        for (auto& command : commands) command();
    }

  private:
    Journal& j_;
};

class FakeDesktopWallpaper : public skv::DesktopWallpaper {
  public:
    explicit FakeDesktopWallpaper(Journal& j) : j_(j) {}
    std::function<void(const std::string&)> notice;
    skv::StepOutcome setWallpaper(const std::string& path) override {
        j_.push_back("wallpaper.set " + path);
        return {};
    }
    void setNotice(std::function<void(const std::string&)> n) override { notice = std::move(n); }
    void removeLeftoverPictures(const std::string& tempPath) override {
        j_.push_back("wallpaper.leftovers " + tempPath);
    }

  private:
    Journal& j_;
};

class FakeMemory : public skv::MemoryReleaser {
  public:
    explicit FakeMemory(Journal& j) : j_(j) {}
    void releaseFreeMemory() override { j_.push_back("memory.release"); }

  private:
    Journal& j_;
};

// Knows no address: every pre-check fails, so an update ends before any
// transfer.
class FakeLookup : public skv::HostLookup {
  public:
    explicit FakeLookup(Journal& j) : j_(j) {}
    void setHostName(const std::string& name) override { j_.push_back("lookup " + name); }
    std::string hostAddress() override { return skv::kNoAddress; }

  private:
    Journal& j_;
};

}  // namespace skvtest
