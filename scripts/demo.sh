#!/usr/bin/env bash
# Builds Kestrix and starts it against the bundled calculator simulator: the window when a
# display is available, otherwise a short scripted session of the command-line tool. It
# installs only what that needs: without a display, no Qt; never the test suite's packages.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${DISPLAY:-}" ]; then
    scripts/setup.sh gui
else
    scripts/setup.sh
fi

# The window, the tests and the benchmarks are configured where their packages are installed
# (after scripts/run-tests.sh, all of them), so that this build directory serves both scripts.
installed() {
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || return 1
    done
}
gui=OFF tests=OFF bench=OFF
installed qt6-base-dev qt6-tools-dev libgl-dev && gui=ON
installed libgtest-dev libgmock-dev && tests=ON
installed libbenchmark-dev && bench=ON
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTRIX_GUI=$gui -DKESTRIX_TESTS=$tests -DKESTRIX_BENCH=$bench >/dev/null
targets=(qvsim kestrix-cli)
if [ -n "${DISPLAY:-}" ] && [ $gui = ON ]; then
    targets+=(kestrix)
fi
cmake --build build -j"$(nproc)" --target "${targets[@]}"

work=$(mktemp -d)
trap 'kill "$sim" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
port="$work/calculator"
build/sim/qvsim --demo --link "$port" --log "$work/qvsim.log" >"$work/qvsim.out" &
sim=$!
for _ in $(seq 50); do [ -e "$port" ] && break; sleep 0.1; done
# Only the simulator is offered, so that Auto finds it at once.
export KESTRIX_EXTRA_PORTS="$port" KESTRIX_NO_SYSTEM_PORTS=1

if [ -n "${DISPLAY:-}" ] && [ -x build/app/kestrix ]; then
    echo "Kestrix is starting; the simulated calculator is on $port (pick it or Auto)."
    build/app/kestrix
else
    cli=build/cli/kestrix-cli
    set -x
    "$cli" ports
    "$cli" --port "$port" info
    "$cli" --port "$port" ls -R
    set +x
fi
