#pragma once
// Records the sentences code reports to the diagnostics port while it is
// alive, instead of the standard error stream; the sink installed before it
// comes back when it goes.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/diagnostics.h"

namespace skvtest {

class CapturedDiagnostics : public rt::Diagnostics {
  public:
    CapturedDiagnostics() : previous_(rt::installDiagnostics(this)) {}
    ~CapturedDiagnostics() override { rt::installDiagnostics(previous_); }
    CapturedDiagnostics(const CapturedDiagnostics&) = delete;
    CapturedDiagnostics& operator=(const CapturedDiagnostics&) = delete;

    void report(std::string_view sentence) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        sentences_.emplace_back(sentence);
    }

    std::vector<std::string> sentences() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return sentences_;
    }

    // Every sentence so far, each on its line, as the standard error stream
    // would show them.
    std::string text() const {
        std::string all;
        for (const std::string& s : sentences()) all += s + "\n";
        return all;
    }

  private:
    rt::Diagnostics* previous_;
    mutable std::mutex mutex_;
    std::vector<std::string> sentences_;
};

}  // namespace skvtest
