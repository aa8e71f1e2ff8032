#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time on the seeds in the
# repository. New inputs go into a work corpus in the build tree (kept
# between runs, so each run goes on where the last stopped); an input that
# crashes, leaks or hangs the target is saved there and fails the test.
# Usage: run_fuzz_target.sh <target program> <seed folder> <work folder> <seconds>
set -euo pipefail
target="$1" seeds="$2" work="$3" seconds="$4"
mkdir -p "$work/corpus" "$work/crashes"
status=0
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -artifact_prefix="$work/crashes/" -print_final_stats=1 "$work/corpus" "$seeds" \
  >"$work/fuzz.log" 2>&1 || status=$?
if ((status != 0)); then
  tail -n 40 "$work/fuzz.log"
  echo "FAIL: $(basename "$target") found an input that breaks it (saved in $work/crashes/)"
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units)' "$work/fuzz.log" || true
echo "PASS: $(basename "$target") ran ${seconds} s without a finding"
