#!/bin/bash
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, ASan and UBSan) and runs each for a given
# time, at most four at once. Seeds come from the shipped files and fuzz/seeds/<reader>/; what a run
# finds lands in tests/fixtures/damaged/<reader>/ (the target's name without "fuzz_"), which the
# ordinary tests load.
#   fuzz/run.sh <seconds per target> [target ...]   (FUZZ_NO_BUILD=1: run what is built)
#   fuzz/run.sh --seeds [target ...]   each target once over its seeds (-runs=0), failing when one
#                                      does not end cleanly; without clang's libFuzzer it says so and
#                                      does nothing (test.sh runs it so)
# Needs clang 14 and its libFuzzer (apt: clang-14 libfuzzer-14-dev llvm-14).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh <seconds per target> | --seeds [target ...]}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_cam fuzz_design fuzz_chipdata fuzz_bmp fuzz_profile fuzz_rtf fuzz_lines
                                     fuzz_clipboard fuzz_signal fuzz_serial fuzz_library fuzz_camrecord
                                     fuzz_commands)
jobs=${FUZZ_JOBS:-4}

if [ "$seconds" = --seeds ]; then
    # The preset's compiler must link a libFuzzer program.
    probe=$(mktemp -d)
    echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
    if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then
        rm -rf "$probe"
        echo "Fuzz targets skipped: clang with libFuzzer is not installed (apt: clang-14 libfuzzer-14-dev llvm-14)."
        exit 0
    fi
    rm -rf "$probe"
    echo "Fuzz targets over their seeds with $(clang++ --version | head -1)"
fi

if [ -z "${FUZZ_NO_BUILD:-}" ]; then
    log=$(mktemp)
    if ! cmake --preset fuzz >"$log" 2>&1; then cat "$log"; rm -f "$log"; exit 1; fi
    rm -f "$log"
    build_jobs=${FUZZ_BUILD_JOBS:-$(($(nproc) < 4 ? $(nproc) : 4))}
    cmake --build build-fuzz -j "$build_jobs" --target "${targets[@]}" vmo_text -- --quiet
fi

out=build-fuzz/fuzz
# The seeds-only run starts from the seeds alone, not from a corpus that earlier runs grew.
corpus=$out/corpus
if [ "$seconds" = --seeds ]; then
    corpus=$out/seeds
    rm -rf "$corpus"
fi
seed() { # seed <target> <files...>
    local dir=$corpus/$1
    shift
    mkdir -p "$dir"
    for f in "$@"; do [ -f "$f" ] && cp -n "$f" "$dir/" || true; done
}
seed fuzz_cam data/VMdata/*.cam tests/fixtures/cam/*.cam tests/fixtures/equations/*.cam tests/fixtures/textcore/*.cam
seed fuzz_chipdata data/VMdata/*.cfg
seed fuzz_bmp tests/fixtures/bmp/*.bmp
seed fuzz_lines data/VMdata/* tests/fixtures/cam/*.txt tests/fixtures/textcore/*
seed fuzz_library data/VMdata/*.cam tests/fixtures/cam/*.cam
seed fuzz_signal data/VMdata/*.wav data/VMdata/*.WAV tests/fixtures/simulation/*.csv
mkdir -p $corpus/fuzz_design $corpus/fuzz_camrecord $corpus/fuzz_clipboard
for d in data/Circuits/*.vmo; do
    name=$(basename "$d" .vmo)
    $out/vmo_text "$d" "$corpus/fuzz_design/$name.txt"
    cp "$corpus/fuzz_design/$name.txt" "$corpus/fuzz_camrecord/$name.txt"
    # The clipboard text: every line followed by the separator.
    /usr/bin/python3 -c 'import sys; d=open(sys.argv[1],"rb").read().splitlines(True); open(sys.argv[2],"wb").write(b"".join(l+b"_\r\n_" for l in d))' \
        "$corpus/fuzz_design/$name.txt" "$corpus/fuzz_clipboard/$name.txt"
done
# Hand edits of a shipped design with its checksums brought up to date: values whose saved line its
# reader would cut, numbers that are none, counts far beyond the chip.
sample=data/Circuits/OneChip.vmo
while read -r record variable value; do
    $out/vmo_text "$sample" "$corpus/fuzz_design/OneChip_${variable}_$value.txt" "$record" "$variable" "$value"
done <<'EDITS'
BEGIN_VEMO_CHIPSAVE: MasterClockFrequency 1e308
BEGIN_VEMO_CHIPSAVE: SystemClockFrequency -1e308
BEGIN_VEMO_CHIPSAVE: Clock2_Divisor nan
KP40_Saved_Contact Contact_Size 1e308
KP40_Saved_Contact Contact_Size nan
Inverting CAB_count 2147483647
EDITS
# Seeds of their own, and earlier findings.
for t in "${targets[@]}"; do
    [ -d "fuzz/seeds/${t#fuzz_}" ] && seed "$t" "fuzz/seeds/${t#fuzz_}"/*
    [ -d "tests/fixtures/damaged/${t#fuzz_}" ] && seed "$t" "tests/fixtures/damaged/${t#fuzz_}"/*
done

# The dictionary of a target: fuzz/dict/<reader>.dict; the design texts' serves the clipboard and the
# CAM record readers too.
dictOf() { # dictOf <target>
    local r=${1#fuzz_}
    case $r in clipboard | camrecord) r=design ;; esac
    [ -f "fuzz/dict/$r.dict" ] && echo "-dict=fuzz/dict/$r.dict" || true
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1:malloc_limit_mb=2048}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

if [ "$seconds" = --seeds ]; then
    failed=()
    for t in "${targets[@]}"; do
        mkdir -p "$out/findings/$t"
        if "$out/$t" -runs=0 -rss_limit_mb=2560 -timeout=60 $(dictOf "$t") -artifact_prefix="$out/findings/$t/" "$corpus/$t" \
            >"$out/$t.log" 2>&1; then
            echo "$t: $(find "$corpus/$t" -type f | wc -l) seed(s) ran"
        else
            echo "$t failed over its seeds (log $out/$t.log):"
            tail -40 "$out/$t.log"
            failed+=("$t")
        fi
    done
    [ ${#failed[@]} -eq 0 ] || { echo "Fuzz targets failed: ${failed[*]}"; exit 1; }
    exit 0
fi

run() {
    local t=$1
    mkdir -p "$out/findings/$t"
    "$out/$t" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$seconds" -rss_limit_mb=2560 -timeout=20 -max_len=65536 $(dictOf "$t") \
        -artifact_prefix="$out/findings/$t/" "$corpus/$t" >"$out/$t.log" 2>&1 || true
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
