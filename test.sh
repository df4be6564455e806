#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest.
# Exits non-zero when the build or any test fails. TELLORA_BUILD_DIR names the build folder
# (build), TELLORA_CMAKE_ARGS adds configuration options, TELLORA_DEBUG_INFO sets how much debug
# information the build writes (full, lines or none; full unless told).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh --tests

build=${TELLORA_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DTELLORA_DEBUG_INFO="${TELLORA_DEBUG_INFO:-full}" ${TELLORA_CMAKE_ARGS:-}
# TELLORA_BUILD_TARGETS: only these targets (tests-<area>), for a partial run.
# shellcheck disable=SC2086
cmake --build "$build" --parallel "$(nproc)" ${TELLORA_BUILD_TARGETS:+--target $TELLORA_BUILD_TARGETS}

# Tests labelled 'pulse' talk to a private PulseAudio server with a null sink and a pipe source.
# shellcheck source=scripts/pulse-server.sh
source ./scripts/pulse-server.sh
pulse_start "$build/pulse" || echo "warning: the private PulseAudio server did not start; 'pulse' tests will fail"
trap pulse_stop EXIT

# Every test case runs in its own process, and each test program once more whole (<program>.whole),
# so a case that leans on what an earlier one left behind fails; include_layers checks the
# includes of the tree against the layer table the build wrote.
status=0
# TELLORA_CTEST_ARGS: ctest options for a partial run, e.g. "-LE pulse|x11" to leave labels out.
# ctest runs on a virtual X screen: tests labelled 'x11' use it through xcb, all others stay
# offscreen (each test sets QT_QPA_PLATFORM itself).
xvfb=()
if command -v xvfb-run >/dev/null; then
    # -noreset: the screen stays up when its last client leaves; a screen that starts itself anew
    # drops a test program that connects meanwhile (cmake/TelloraTests.cmake).
    xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
fi
ctest_run() {
    "${xvfb[@]}" ctest --test-dir "$build" --output-on-failure --timeout 300 "$@" || status=$?
}
# A build folder whose tests never ran has no measured costs, and ctest starts its tests in the order
# they are defined: the long ones of the last folders, and the tests that take the virtual screen in
# turn, would run at the end while the other cores wait. Such a folder gets the costs measured in a
# full run (cmake/TestCosts.txt), so that those start first; ctest keeps its own measures after.
costs="$build/Testing/Temporary/CTestCostData.txt"
if [ ! -e "$costs" ]; then
    mkdir -p "$(dirname "$costs")"
    { grep -v '^#' cmake/TestCosts.txt; echo ---; } > "$costs"
fi
# TELLORA_TEST_JOBS: how many tests run at once (as many as the machine has cores unless told).
jobs=${TELLORA_TEST_JOBS:-$(nproc)}
if [ -n "${TELLORA_CTEST_ARGS:-}" ]; then
    # shellcheck disable=SC2086
    ctest_run --parallel "$jobs" ${TELLORA_CTEST_ARGS}
else
    # The tests of the private sound server listen to its one speaker and feed its one microphone:
    # they run one after another once the rest is done, so no other test's sound or load cuts
    # into what they hear.
    ctest_run --parallel "$jobs" -LE pulse
    ctest_run --parallel 1 -L pulse
fi
exit $status
