#include "diagnostics.h"

#include <atomic>

#include "runtime/stderr_diagnostics.h"

namespace rt {

namespace {

std::atomic<Diagnostics*> installed{nullptr};

Diagnostics& standardError() {
    // Never destroyed: a sentence reported while the process ends still has
    // somewhere to go.
    static auto* sink = new StderrDiagnostics;
    return *sink;
}

}  // namespace

void report(std::string_view sentence) {
    Diagnostics* sink = installed.load(std::memory_order_acquire);
    (sink != nullptr ? *sink : standardError()).report(sentence);
}

Diagnostics* installDiagnostics(Diagnostics* sink) {
    return installed.exchange(sink, std::memory_order_acq_rel);
}

}  // namespace rt
