#!/usr/bin/env bash
# Builds Kestrix and starts it against the bundled calculator simulator: the window when a
# display is available, otherwise a short scripted session of the command-line tool.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets="qvsim kestrix-cli"
if [ -n "${DISPLAY:-}" ] && cmake --build build --target help | grep -q "^kestrix:"; then
    targets="$targets kestrix"
fi
cmake --build build -j"$(nproc)" --target $targets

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
    set +x
    if "$cli" help 2>/dev/null | grep -q '^  ls'; then
        set -x
        "$cli" --port "$port" ls -R
        set +x
    fi
fi
