#!/usr/bin/env bash
# Installs what is missing, then configures and builds the default preset. Sourced by run.sh and test.sh.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

packages=(cmake ninja-build g++ ccache pkg-config zlib1g-dev
          qt6-base-dev qt6-serialport-dev qt6-multimedia-dev libgl-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          libsndfile1-dev libcurl4-openssl-dev libdw-dev python3-pyftpdlib lld
          binutils srecord poppler-utils python3-scipy gcc python3 locales
          xvfb xauth dbus python3-dbus python3-gi libxcb1-dev openbox desktop-file-utils dpkg-dev
          shared-mime-info)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ ! -f build/build.ninja ]; then
    log=$(mktemp)
    if ! cmake --preset default >"$log" 2>&1; then cat "$log"; rm -f "$log"; exit 1; fi
    rm -f "$log"
fi
cmake --build --preset default -- --quiet
