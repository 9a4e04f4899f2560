#!/usr/bin/env bash
# Builds everything and runs every test; GUI tests on the offscreen platform, inside a private D-Bus session.
# Without arguments the damaged-input and simulation tests then run once more under the sanitizers, and each fuzz
# target runs once over its seeds; arguments go to ctest and skip those steps. VEMO_FREE_BUILD_OBJECTS=1 (CI sets it) deletes the ordinary build's objects first, to
# save disk.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then XDG_RUNTIME_DIR=$(mktemp -d); export XDG_RUNTIME_DIR; fi
dbus-run-session -- ctest --preset default -j"$(nproc)" --timeout 600 "$@"
if [ $# -eq 0 ]; then
    if [ -n "${VEMO_FREE_BUILD_OBJECTS:-}" ]; then
        find build \( -name '*.o' -o -name '*.gch' \) -delete
    fi
    scripts/sanitized-tests.sh
    if [ -n "${VEMO_FREE_BUILD_OBJECTS:-}" ]; then
        find build-asan \( -name '*.o' -o -name '*.gch' \) -delete
    fi
    # Each fuzz target once over its seeds, when clang's libFuzzer is installed (it says so when not).
    fuzz/run.sh --seeds
fi
