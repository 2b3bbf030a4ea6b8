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

stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=(tests sanitize fuzz serial)
for stage in "${stages[@]}"; do
    case $stage in
        tests | sanitize | fuzz | serial) ;;
        *)
            echo "usage: $0 [tests] [sanitize] [fuzz] [serial]   (default: all four)" >&2
            exit 2
            ;;
    esac
done

scripts/setup.sh tests
jobs=$(nproc)

for stage in "${stages[@]}"; do
    case $stage in
        tests)
            # Everything on, also where scripts/demo.sh configured build/ without the tests.
            cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIX_GUI=ON \
                -DKESTRIX_TESTS=ON -DKESTRIX_BENCH=ON >/dev/null
            cmake --build build -j"$jobs"
            # The protocol tests spend most of their time in the line's real pauses, so run
            # many at once.
            ctest --test-dir build -j$((jobs * 3)) --output-on-failure --timeout 300
            ;;
        sanitize)
            # A use-after-free anywhere fails the run. Fonts that fontconfig keeps until exit
            # are not our leaks.
            cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRIX_SANITIZE=ON \
                -DKESTRIX_BENCH=OFF -DKESTRIX_GUI=ON -DKESTRIX_TESTS=ON >/dev/null
            cmake --build build-asan -j"$jobs"
            LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
                ctest --test-dir build-asan -j$((jobs * 3)) --output-on-failure --timeout 600
            ;;
        fuzz)
            scripts/fuzz.sh 10
            ;;
        serial)
            # The guest runs the normal build's tool; build it when this stage runs alone.
            cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
            cmake --build build -j"$jobs" --target kestrix-cli qvsim
            tests/realserial/run.sh build
            ;;
    esac
done
