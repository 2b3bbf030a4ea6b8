#!/usr/bin/env bash
# Builds Kestrix and runs the whole test suite: the normal build, then the core tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of every fuzz target,
# then the stage on the kernel's real serial drivers (tests/realserial).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
# The protocol tests spend most of their time in the line's real pauses, so run many at once.
ctest --test-dir build -j$((jobs * 3)) --output-on-failure --timeout 300

# The sanitizer build covers the core, the tool, the simulator and the window (its tests run
# offscreen), so a use-after-free anywhere fails the run. Fonts that fontconfig keeps until exit
# are not our leaks.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRIX_SANITIZE=ON \
    -DKESTRIX_BENCH=OFF -DKESTRIX_GUI=ON >/dev/null
cmake --build build-asan -j"$jobs"
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
    ctest --test-dir build-asan -j$((jobs * 3)) --output-on-failure --timeout 600

if [ -x scripts/fuzz.sh ]; then
    scripts/fuzz.sh 10
fi

# The real serial drivers: kestrix-cli in a QEMU guest on an 8250 UART and a USB adapter.
tests/realserial/run.sh build
