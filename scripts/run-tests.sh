#!/usr/bin/env bash
# Builds Kestrix and runs the whole test suite in four stages:
#   tests     the normal build (build/) and every test of it
#   sanitize  the core, the tool, the simulator and the window built again under
#             AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), and their tests
#   fuzz      a short run of every fuzz target, built with clang (build-fuzz/)
#   serial    kestrix-cli in a QEMU guest on the kernel's real serial drivers, an 8250 UART and
#             a USB adapter (tests/realserial), against qvsim on the host
#
#   scripts/run-tests.sh [STAGE...]     (default: all four, in that order)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "Usage: scripts/run-tests.sh [tests] [sanitize] [fuzz] [serial]   (default: all four)"
}
stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=(tests sanitize fuzz serial)
for stage in "${stages[@]}"; do
    case $stage in
        tests | sanitize | fuzz | serial) ;;
        -h | --help)
            usage
            exit 0
            ;;
        *)
            echo "scripts/run-tests.sh: unknown stage '$stage'" >&2
            usage >&2
            exit 2
            ;;
    esac
done

scripts/setup.sh tests
# The tests read the window's English texts, and the help's English pages: run them in the
# source language whatever the desktop's (the language tests choose theirs themselves).
export LC_ALL=C.UTF-8
unset LANGUAGE
jobs=$(nproc)

declare -A what=(
    [tests]="every test of the normal build (build/)"
    [sanitize]="the tests again under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)"
    [fuzz]="a short run of every fuzz target (build-fuzz/)"
    [serial]="kestrix-cli in a QEMU guest on the kernel's real serial drivers"
)

run_tests() {
    # Everything on, also where scripts/demo.sh configured build/ without the tests.
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIX_GUI=ON \
        -DKESTRIX_TESTS=ON -DKESTRIX_BENCH=ON >/dev/null
    cmake --build build -j"$jobs"
    # The protocol tests spend most of their time in the line's real pauses, so run many at
    # once.
    ctest --test-dir build -j$((jobs * 3)) --output-on-failure --timeout 300
}
run_sanitize() {
    # A use-after-free anywhere fails the run. Fonts that fontconfig keeps until exit are not
    # our leaks.
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRIX_SANITIZE=ON \
        -DKESTRIX_BENCH=OFF -DKESTRIX_GUI=ON -DKESTRIX_TESTS=ON >/dev/null
    cmake --build build-asan -j"$jobs"
    LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
        ctest --test-dir build-asan -j$((jobs * 3)) --output-on-failure --timeout 600
}
run_fuzz() {
    scripts/fuzz.sh 10
}
run_serial() {
    # The guest runs the normal build's tool; build it when this stage runs alone.
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j"$jobs" --target kestrix-cli qvsim
    tests/realserial/run.sh build
}

# What a stage's output says it ran: "476 tests, 0 failed".
counts() {
    local stage=$1 log=$2 line
    case $stage in
        tests | sanitize)
            line=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\2 tests, \1 failed/p' "$log" | tail -n 1)
            ;;
        fuzz)
            line="$(grep -c '^fuzz_[a-z0-9_]*: ok' "$log") targets passed, $(grep -c '^fuzz_[a-z0-9_]*: FAILED' "$log") failed"
            ;;
        serial)
            line=$(sed -n 's/^realserial: \([0-9]*\) passed, \([0-9]*\) failed$/\1 checks passed, \2 failed/p' "$log" | tail -n 1)
            ;;
    esac
    echo "${line:-no counts in its output}"
}

# 1 min 05 s
duration() {
    local s=$1
    if [ "$s" -ge 60 ]; then
        printf '%d min %02d s' $((s / 60)) $((s % 60))
    else
        printf '%d s' "$s"
    fi
}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
began=$SECONDS
for i in "${!stages[@]}"; do
    stage=${stages[$i]}
    printf '\n===== stage %d/%d: %s: %s\n' $((i + 1)) ${#stages[@]} "$stage" "${what[$stage]}"
    start=$SECONDS
    # The stage in a subshell of its own, so that its first failure ends it (and only it).
    set +e
    (
        set -e
        "run_$stage"
    ) 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    set -e
    result="$(duration $((SECONDS - start))), $(counts "$stage" "$log")"
    if [ "$status" -ne 0 ]; then
        printf '===== %s FAILED (status %d) after %s\n' "$stage" "$status" "$result"
        exit "$status"
    fi
    printf '===== %s passed: %s\n' "$stage" "$result"
done
printf '\n===== all %d stages passed in %s: %s\n' ${#stages[@]} "$(duration $((SECONDS - began)))" "${stages[*]}"
