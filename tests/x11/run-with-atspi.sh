#!/usr/bin/env bash
# Runs a command in a D-Bus session of its own with the accessibility bus up, as a desktop
# session with a screen reader has it: dbus-run-session for the session bus, the AT-SPI bus
# launcher for the accessibility bus (its registry starts on that bus when first asked). Both
# end with the command. Usage: run-with-atspi.sh BUS_LAUNCHER COMMAND [ARGS...]
set -euo pipefail
launcher_path=$1
shift
if [ -z "${KESTRIX_ATSPI_SESSION:-}" ]; then
    export KESTRIX_ATSPI_SESSION=1
    exec dbus-run-session -- "$0" "$launcher_path" "$@"
fi

"$launcher_path" --launch-immediately >/dev/null 2>&1 &
launcher=$!
trap 'kill "$launcher" 2>/dev/null || true; wait "$launcher" 2>/dev/null || true' EXIT

# The launcher owns org.a11y.Bus on the session bus once the accessibility bus is up.
for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null 2>&1; then
        break
    fi
    sleep 0.1
done

status=0
"$@" || status=$?
exit "$status"
