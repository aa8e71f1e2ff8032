#!/usr/bin/env bash
# Every case of the GoogleTest programs shows a readable name: a
# parameterised table whose cases print as byte dumps ("72-byte object
# <...>") fills `ctest -N` and the CI logs with bytes nobody can read.
# Usage: test_names.sh <test program>...
# SKYVANE_TEST_RUNNER: the command, in words separated by blanks, that runs
# a test program of another system (Wine for the Windows build).
set -euo pipefail
read -r -a runner <<<"${SKYVANE_TEST_RUNNER:-}"
dumps=0
for program in "$@"; do
  if ! list="$("${runner[@]}" "$program" --gtest_list_tests 2>&1)"; then
    echo "FAIL: $program --gtest_list_tests failed:"
    echo "$list"
    exit 1
  fi
  while IFS= read -r line; do
    echo "byte dump in $(basename "$program"): $line"
    dumps=$((dumps + 1))
  done < <(grep -e '-byte object <' <<<"$list" || true)
done
((dumps == 0)) || { echo "FAIL: give these tables a PrintTo that prints each case's name"; exit 1; }
echo "PASS: the cases of $# test programs have readable names"
