#!/usr/bin/env bash
# Builds Kestrix and starts it against the bundled calculator simulator: the window when a
# display is available, otherwise a short scripted session of the command-line tool. It
# installs only what that needs: without a display, no Qt; never the test suite's packages.
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: scripts/demo.sh

Installs what the demo needs (with apt-get), builds the simulator qvsim and kestrix-cli (and
the window when a display is available), starts a simulated calculator on the port
$XDG_RUNTIME_DIR/kestrix/calculator (/tmp/kestrix-UID/calculator without XDG_RUNTIME_DIR),
and then:
  with a display (DISPLAY set)  opens the window on it; close the window to end
  without one                   runs kestrix-cli ports, info, ls -R and cat on it, and says
                                what to try next
The simulator ends with the demo.

  -h, --help   this text
EOF
}
case "${1:-}" in
    "") ;;
    -h | --help)
        usage
        exit 0
        ;;
    *)
        echo "scripts/demo.sh: unknown argument '$1'" >&2
        echo "Try 'scripts/demo.sh --help'." >&2
        exit 2
        ;;
esac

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

# The simulator's port keeps its name from one run to the next, so that the port the window
# stores (and kestrix-cli reads) is the simulator's again next time. It lives in a folder only
# this user can enter: the session's runtime folder, else a private one under /tmp.
if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -d "$XDG_RUNTIME_DIR" ] && [ -w "$XDG_RUNTIME_DIR" ]; then
    dir=$XDG_RUNTIME_DIR/kestrix
    mkdir -p -m 700 "$dir"
else
    dir=/tmp/kestrix-$(id -u)
    mkdir -p -m 700 "$dir"
    if [ -L "$dir" ] || [ "$(stat -c %u "$dir")" != "$(id -u)" ]; then
        echo "scripts/demo.sh: $dir belongs to another user; set XDG_RUNTIME_DIR to a folder of yours" >&2
        exit 1
    fi
fi
port=$dir/calculator
# One demo at a time: a second one would take the first one's port away.
exec 9>"$dir/demo.lock"
if ! flock -n 9; then
    echo "scripts/demo.sh: another demo is running, with its calculator on $port" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'kill "$sim" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
build/sim/qvsim --demo --link "$port" --log "$work/qvsim.log" >"$work/qvsim.out" &
sim=$!
for _ in $(seq 50); do [ -e "$port" ] && break; sleep 0.1; done
# Only the simulator is offered, so that Auto finds it at once.
export KESTRIX_EXTRA_PORTS="$port" KESTRIX_NO_SYSTEM_PORTS=1

if [ -n "${DISPLAY:-}" ] && [ -x build/app/kestrix ]; then
    echo "Kestrix is starting; the simulated calculator is on $port (pick it or Auto, then Connect)."
    build/app/kestrix
    exit 0
fi

cli=build/cli/kestrix-cli
# Each command with what it shows, then its output.
show() {
    local what=$1
    shift
    printf '\n# %s\n$ %s\n' "$what" "$*"
    "$@"
}
echo "A simulated calculator (qvsim) is on $port; kestrix-cli talks to it as to a real one."
show "the serial ports kestrix-cli can use: here only the simulator's" "$cli" ports
show "connect, and identify the calculator" "$cli" --port "$port" info
show "every directory and variable in its memory" "$cli" --port "$port" ls -R
show "what a variable holds, in the calculator's own notation" "$cli" --port "$port" cat GAMES/ARCADE/PONG
cat <<EOF

That was kestrix-cli on a simulated T1 calculator: the port list, the identification (version,
family, ROM revision, free memory), the listing of its memory and one variable's value. The
simulator has ended.

To try more, start it again in one terminal:
  build/sim/qvsim --demo --link $port
and in another, for example:
  mkdir -p ~/calc && build/cli/kestrix-cli --port $port get HELLO GAMES/README -o ~/calc
  build/cli/kestrix-cli --port $port put --to MATH ~/calc/HELLO.qv
  build/cli/kestrix-cli --port $port ls -l MATH
  build/cli/kestrix-cli --port $port ls -l TYPES
  build/cli/kestrix-cli --port $port cat TYPES/LISTS
  build/cli/kestrix-cli --port $port get TYPES/PIC -o ~/calc && build/cli/kestrix-cli show --png ~/calc/PIC.png --scale 3 ~/calc/PIC.qv
  build/cli/kestrix-cli --port $port get --text HELLO -o ~/calc    (edit ~/calc/HELLO.txt, then)
  build/cli/kestrix-cli --port $port put --text ~/calc/HELLO.txt
  build/cli/kestrix-cli --port $port shell
TYPES holds one variable of every common type of object (a graphic, a complex, arrays, a
program, ...). shell takes the commands one a line on one connection, with Tab completing the
commands and the calculator's names (Ctrl-D ends it). build/cli/kestrix-cli --help lists every
command (help COMMAND tells one); build/sim/qvsim --help the simulator's families, faults and
pacing.
With a display (DISPLAY set), scripts/demo.sh opens the window on the simulator instead.
EOF
