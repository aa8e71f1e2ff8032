// One keystroke in skyvane-settings' home search: the completions for what
// has been typed so far over the full default places and zip databases
// (42,555 zip codes, 29,965 cities, 3,218 counties), with the labels the
// list shows (a zip code with its nearest city). Loading the databases,
// done once when the window opens, is measured separately.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "settings/place_source.h"

namespace {

const skv::PlaceIndex& places() {
    static const skv::PlaceIndex index = skv::loadPlaceIndex(SKYVANE_APP_DIR, [](const auto&) {});
    return index;
}

// Every prefix of the text, as typed one key at a time.
void typing(benchmark::State& state, const std::string& text) {
    const skv::PlaceIndex& index = places();
    if (index.size() < 75000)
        state.SkipWithError("the staged default databases are missing");
    std::size_t keys = 0;
    for (auto _ : state) {
        for (std::size_t n = 1; n <= text.size(); ++n) {
            for (const skv::PlaceChoice* p : index.complete(text.substr(0, n), 15))
                benchmark::DoNotOptimize(index.displayLabel(*p));
            ++keys;
        }
    }
    state.counters["per_keystroke"] = benchmark::Counter(
        static_cast<double>(keys), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TypeCity(benchmark::State& state) {
    typing(state, "Portland, OR");
}
void BM_TypeZip(benchmark::State& state) {
    typing(state, "97201");
}
void BM_TypeCounty(benchmark::State& state) {
    typing(state, "Multnomah County");
}
void BM_LoadPlaces(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(skv::loadPlaceIndex(SKYVANE_APP_DIR, [](const auto&) {}).size());
}

BENCHMARK(BM_TypeCity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeZip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeCounty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlaces)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
