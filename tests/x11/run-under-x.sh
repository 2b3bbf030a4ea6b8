#!/usr/bin/env bash
# Runs a command on a private X server: Xvfb on a free display, with the openbox window manager
# (focus, activation and frames as on a desktop). Both end with the command, also when it fails
# or is interrupted. The screen is 1280x1024x24 unless KESTRIX_X_SCREEN gives another
# (WIDTHxHEIGHTxDEPTH). Usage: run-under-x.sh COMMAND [ARGS...]
set -euo pipefail
work=$(mktemp -d)
xvfb="" wm="" watchdog=""
cleanup() {
    for pid in $watchdog $wm $xvfb; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A session's own runtime folder, as a desktop login gives one.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

# Xvfb picks a free display itself and writes its number once it accepts clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "${KESTRIX_X_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
read -r -t 30 number <"$work/display" || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"

# openbox runs its start-up command once it manages the screen.
openbox --sm-disable --startup "touch $work/wm-ready" >"$work/wm.log" 2>&1 &
wm=$!
for _ in $(seq 300); do
    [ -e "$work/wm-ready" ] && break
    kill -0 "$wm" 2>/dev/null || { cat "$work/wm.log" >&2; echo "openbox ended" >&2; exit 1; }
    sleep 0.1
done
[ -e "$work/wm-ready" ] || { echo "openbox did not start" >&2; exit 1; }

# Should this script be killed outright (a test time-out), the server and the window manager
# must not outlive it.
(
    while kill -0 $$ 2>/dev/null; do sleep 1; done
    kill "$wm" "$xvfb" 2>/dev/null
    rm -rf "$work"
) >/dev/null 2>&1 &
watchdog=$!

status=0
"$@" || status=$?
exit "$status"
