#!/usr/bin/env bash
# Builds VEMO and starts it; without a display it runs under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then XDG_RUNTIME_DIR=$(mktemp -d); export XDG_RUNTIME_DIR; fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a build/bin/VEMO "$@"
fi
exec build/bin/VEMO "$@"
