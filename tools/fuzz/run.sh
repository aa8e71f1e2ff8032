#!/usr/bin/env bash
# Builds the Jet reader fuzz target with clang's libFuzzer and runs it on
# the sample .mdb files for a while:
#   tools/fuzz/run.sh [seconds] [work dir]
# Needs clang and the fixtures folder (SKYVANE_FIXTURES_DIR, default
# ../shared/fixtures beside the repository). Not part of the test suite.
set -euo pipefail
seconds=${1:-300}
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=${2:-$repo/build/fuzz}
fixtures=${SKYVANE_FIXTURES_DIR:-$repo/../shared/fixtures}
mkdir -p "$work/corpus" "$work/crashes"

sources=("$repo"/src/dbengine/*.cpp "$repo"/src/runtime/*.cpp "$repo/tools/fuzz/jet_reader_fuzz.cpp")
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$repo/src" "${sources[@]}" -lsqlite3 -o "$work/jet_reader_fuzz"

# Seeds: the smaller sample files (the fuzzer mutates whole files).
for f in "$fixtures"/jet/*.mdb "$fixtures"/jet-samples/*.mdb; do
  [ "$(stat -c %s "$f")" -le 180000 ] && cp -n "$f" "$work/corpus/" || true
done
cd "$work"
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  ./jet_reader_fuzz -max_len=180000 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix=crashes/ corpus 2> fuzz.log || true
tail -n 20 fuzz.log
ls crashes
