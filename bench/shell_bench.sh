#!/usr/bin/env bash
# Ten gets of small variables, as ten kestrix-cli calls and as one `kestrix-cli shell` script,
# against qvsim pacing the line at each speed: what connecting once saves.
#
#   bench/shell_bench.sh [BUILD_DIR] [BAUD...]     (default: build, 9600 115200)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
shift || true
speeds=("$@")
[ ${#speeds[@]} -eq 0 ] && speeds=(9600 115200)
cli=$build/cli/kestrix-cli
qvsim=$build/sim/qvsim
scratch=$(mktemp -d /tmp/kestrix-shell-bench-XXXXXX)
trap 'kill $sim 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
# Ten variables of the demo memory, 11 to 58 bytes each.
names=(HELLO NOTE X Y MATH/TAU MATH/PRIMES MATH/SQ GAMES/README GAMES/ARCADE/PONG
    GAMES/ARCADE/HISCORE)

seconds() { date +%s.%N; }
since() { awk -v now="$(seconds)" -v start="$1" 'BEGIN { printf "%.2f", now - start }'; }
printf '%-8s %16s %16s %8s\n' baud "ten calls (s)" "one shell (s)" ratio
for baud in "${speeds[@]}"; do
    "$qvsim" --demo --baud "$baud" --link "$scratch/calc" >"$scratch/qvsim.out" &
    sim=$!
    for _ in $(seq 50); do [ -e "$scratch/calc" ] && break; sleep 0.1; done
    run=(env KESTRIX_NO_SYSTEM_PORTS=1 XDG_CONFIG_HOME="$scratch/config" "$cli" -q
        --port "$scratch/calc" --speed "$baud")

    rm -rf "$scratch/calls" && mkdir -p "$scratch/calls"
    start=$(seconds)
    for name in "${names[@]}"; do
        "${run[@]}" get "$name" -o "$scratch/calls" >/dev/null
    done
    calls=$(since "$start")

    rm -rf "$scratch/shell" && mkdir -p "$scratch/shell"
    for name in "${names[@]}"; do echo "get $name -o $scratch/shell"; done >"$scratch/script"
    start=$(seconds)
    "${run[@]}" shell -f "$scratch/script" >/dev/null
    shell=$(since "$start")

    diff -r "$scratch/calls" "$scratch/shell" >/dev/null || { echo "the copies differ" >&2; exit 1; }
    printf '%-8s %16.1f %16.1f %8.1f\n' "$baud" "$calls" "$shell" "$(awk -v a="$calls" -v b="$shell" 'BEGIN { print a / b }')"
    kill $sim
    wait $sim 2>/dev/null || true
done
