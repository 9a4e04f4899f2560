#!/bin/bash
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, ASan and UBSan) and runs each for a given
# time, at most four at once. Seeds come from the shipped files; what a run finds lands in
# tests/fixtures/damaged/<reader>/ (the target's name without "fuzz_"), which the ordinary tests load.
#   fuzz/run.sh <seconds per target> [target ...]   (FUZZ_NO_BUILD=1: run what is built)
# Needs clang and libfuzzer-14-dev (apt). Not part of the ordinary build or CI.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh <seconds per target> [target ...]}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_cam fuzz_design fuzz_chipdata fuzz_bmp fuzz_profile fuzz_rtf fuzz_lines
                                     fuzz_clipboard fuzz_signal fuzz_serial fuzz_library fuzz_camrecord
                                     fuzz_commands)
jobs=${FUZZ_JOBS:-4}

if [ -z "${FUZZ_NO_BUILD:-}" ]; then
    cmake --preset fuzz >/dev/null
    cmake --build build-fuzz -j "${FUZZ_BUILD_JOBS:-4}" --target "${targets[@]}" vmo_text
fi

out=build-fuzz/fuzz
seed() { # seed <target> <files...>
    local dir=$out/corpus/$1
    shift
    mkdir -p "$dir"
    for f in "$@"; do [ -f "$f" ] && cp -n "$f" "$dir/" || true; done
}
seed fuzz_cam data/VMdata/*.cam tests/fixtures/cam/*.cam tests/fixtures/equations/*.cam tests/fixtures/textcore/*.cam
seed fuzz_chipdata data/VMdata/*.cfg
seed fuzz_bmp tests/fixtures/bmp/*.bmp
seed fuzz_profile fuzz/seeds/profile/*
seed fuzz_rtf fuzz/seeds/rtf/*
seed fuzz_lines data/VMdata/* tests/fixtures/cam/*.txt tests/fixtures/textcore/*
seed fuzz_library data/VMdata/*.cam tests/fixtures/cam/*.cam
seed fuzz_signal data/VMdata/*.wav data/VMdata/*.WAV tests/fixtures/simulation/*.csv fuzz/seeds/signal/*
seed fuzz_serial fuzz/seeds/serial/*
seed fuzz_commands fuzz/seeds/commands/* tests/fixtures/damaged/commands/*
mkdir -p $out/corpus/fuzz_design $out/corpus/fuzz_camrecord $out/corpus/fuzz_clipboard
for d in data/Circuits/*.vmo; do
    name=$(basename "$d" .vmo)
    $out/vmo_text "$d" "$out/corpus/fuzz_design/$name.txt"
    cp "$out/corpus/fuzz_design/$name.txt" "$out/corpus/fuzz_camrecord/$name.txt"
    # The clipboard text: every line followed by the separator.
    /usr/bin/python3 -c 'import sys; d=open(sys.argv[1],"rb").read().splitlines(True); open(sys.argv[2],"wb").write(b"".join(l+b"_\r\n_" for l in d))' \
        "$out/corpus/fuzz_design/$name.txt" "$out/corpus/fuzz_clipboard/$name.txt"
done
# Earlier findings stay in the corpus as seeds.
for t in "${targets[@]}"; do
    [ -d "tests/fixtures/damaged/${t#fuzz_}" ] && seed "$t" "tests/fixtures/damaged/${t#fuzz_}"/*
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1:malloc_limit_mb=2048}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
run() {
    local t=$1
    mkdir -p "$out/findings/$t"
    "$out/$t" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$seconds" -rss_limit_mb=2560 -timeout=20 -max_len=65536 \
        -artifact_prefix="$out/findings/$t/" "$out/corpus/$t" >"$out/$t.log" 2>&1 || true
    # Each finding becomes a regression file of its reader.
    local kept=tests/fixtures/damaged/${t#fuzz_}
    mkdir -p "$kept"
    local n=0
    for f in "$out/findings/$t"/*; do
        [ -f "$f" ] || continue
        cp -n "$f" "$kept/"
        n=$((n + 1))
    done
    echo "$t: $n finding(s) in $kept; log $out/$t.log"
}
for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 5; done
    run "$t" &
done
wait
