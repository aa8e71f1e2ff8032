#pragma once
// Fakes of the ports only the program object uses: the single-instance lock,
// the control channel, the application folder, the tray notification, the
// desktop's notification service, the desktop session, the
// wallpaper's end-of-run clean-up, the heap and the host look-up. They record
// into the journal of app_fakes.h, so a test sees the order of every step.

#include <algorithm>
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

// Commands handed to later() wait until the test runs the event loop;
// those handed to after() until the test's time passes their moment. The
// delayed ones stay out of the journal (a start-up's order holds without
// them): advance() runs them.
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
    void after(int milliseconds, std::function<void()> command) override {
        delayed.push_back({elapsedMs + milliseconds, std::move(command)});
    }
    void runEventLoop() {
        auto commands = std::move(queued);
        queued.clear();
        for (auto& command : commands) command();
    }
    // Lets the milliseconds pass, running each delayed command at its moment.
    void advance(long long milliseconds) {
        const long long until = elapsedMs + milliseconds;
        for (;;) {
            auto next =
                std::min_element(delayed.begin(), delayed.end(),
                                 [](const Delayed& a, const Delayed& b) { return a.due < b.due; });
            if (next == delayed.end() || next->due > until)
                break;
            elapsedMs = next->due;
            std::function<void()> command = std::move(next->command);
            delayed.erase(next);
            command();
        }
        elapsedMs = until;
    }
    long long elapsedMs = 0;

  private:
    struct Delayed {
        long long due;
        std::function<void()> command;
    };
    std::vector<Delayed> delayed;
    Journal& j_;
};

// A desktop notification service: each notice shown is journaled with its
// app name; the test picks its action or makes it fail.
class FakeDesktopNotifier : public skv::DesktopNotifier {
  public:
    explicit FakeDesktopNotifier(Journal& j) : j_(j) {}
    bool isNeeded = true;
    skv::DesktopNotice shown;
    std::function<void()> chosen;
    std::function<void(const std::string&)> failed;
    bool needed() const override { return isNeeded; }
    void show(const skv::DesktopNotice& notice, std::function<void()> onChosen,
              std::function<void(const std::string&)> onFailed) override {
        j_.push_back("desktop.notify " + notice.appName);
        shown = notice;
        chosen = std::move(onChosen);
        failed = std::move(onFailed);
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
