#!/usr/bin/env bash
# Builds the damaged-input tests, the held download and the simulation tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (the asan preset, only what those programs need) and runs them. Called by
# test.sh after the ordinary suite.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if [ ! -f build-asan/build.ninja ]; then
    log=$(mktemp)
    if ! cmake --preset asan -DVEMO_BUILD_BENCH=OFF >"$log" 2>&1; then cat "$log"; rm -f "$log"; exit 1; fi
    rm -f "$log"
fi
cmake --build --preset asan --target test_damaged test_download test_simulation -- --quiet
export QT_QPA_PLATFORM=offscreen
# Qt and fontconfig keep some memory to the end on purpose; every other report fails the run.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
build-asan/tests/test_damaged --gtest_brief=1
build-asan/tests/test_download --gtest_brief=1
build-asan/tests/test_simulation --gtest_brief=1
