#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs one of them for a while.
#   scripts/fuzz.sh                          builds every target (build-fuzz/tests/*_fuzzer)
#   scripts/fuzz.sh <target> [seconds] [libFuzzer options...]
#                                            runs <target> (e.g. swf_movie_fuzzer), 300 s unless told
#   scripts/fuzz.sh --all [seconds]          builds every target and runs each in turn, 10 s unless
#                                            told; stops at the first finding (.ci/run only builds)
# The fuzz build is a folder of its own (TELLORA_FUZZ_BUILD_DIR, build-fuzz), compiled at
# nice 10 with TELLORA_FUZZ_JOBS jobs (4). clang and its runtimes are installed when missing;
# the normal build needs neither. Each run works on its own copy of the target's saved inputs in
# <build>/corpus/<target>/, which keeps what the run found new; a crash leaves its input in
# <build>/findings/<target>/. Minimise one with `<build>/tests/<target> -minimize_crash=1
# -runs=10000 <crash>`, and keep it in fuzz/corpus/<target>/ once the fault is mended.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TELLORA_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${TELLORA_FUZZ_JOBS:-4}

# clang and its libFuzzer runtime (clang-14 and libclang-rt-14-dev on Debian 12).
if ! command -v clang++ >/dev/null || ! clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a | grep -q /; then
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y --no-install-recommends clang libclang-rt-dev
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DTELLORA_FUZZ=ON -DTELLORA_DEBUG_INFO=lines
fi

# Several runs may start at once: they build one at a time.
build_targets() {
    flock "$build/.buildlock" nice -n 10 cmake --build "$build" --parallel "$jobs" --target "$@"
}

if [ $# -eq 0 ]; then
    build_targets tests-fuzz
    exit 0
fi
if [ "$1" = --all ]; then
    build_targets tests-fuzz
    for list in "$build"/fuzz/*_fuzzer.inputs; do
        echo "== $(basename "$list" .inputs)"
        "$0" "$(basename "$list" .inputs)" "${2:-10}"
    done
    exit 0
fi

target=$1
seconds=${2:-300}
shift $(($# < 2 ? $# : 2))
build_targets "$target"

corpus="$build/corpus/$target"
findings="$build/findings/$target"
mkdir -p "$corpus" "$findings"
# The seeds: every saved input the build lists for the target.
while IFS= read -r input; do
    if [ -n "$input" ] && [ ! -e "$corpus/$(basename "$input")" ]; then
        cp "$input" "$corpus/"
    fi
done <"$build/fuzz/$target.inputs"

# The static libraries of platform/ stand in the shared libraries that link them and again in a
# program that links them too: the same class twice, which clang's ODR check would report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:detect_odr_violation=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# libFuzzer's time-out (the wall-clock seconds one input may take) only catches a hang. Slow inputs
# are judged by each target's own budget (fuzz/InputBudget.h: processor time, at most 12 s), which
# says what went over; the time-out stays well above the largest budget, since on a busy machine an
# input's wall-clock time is several times its processor time.
timeout=60
"$build/tests/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout="$timeout" \
    -artifact_prefix="$findings/" -print_final_stats=1 "$@" "$corpus"
