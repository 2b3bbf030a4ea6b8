#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz and runs each of them for the
# given number of seconds (default 20). Exits non-zero when a target fails to build or finds a
# crash; the input that broke it is kept in build-fuzz/artifacts/, the growing corpus in
# build-fuzz/corpus/<target>/.
#
#   scripts/fuzz.sh [seconds]
set -euo pipefail

seconds=${1:-20}
if [[ ! $seconds =~ ^[0-9]+$ ]] || ((seconds == 0)); then
    echo "usage: $0 [seconds]   (a whole number of seconds per target, default 20)" >&2
    exit 2
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-fuzz

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

mkdir -p "$build/artifacts" "$build/corpus/fixobj" "$build/corpus/screen_decode"

# A few well-formed starting points, so that the fuzzer begins inside the formats.
seed() { [[ -e $1 ]] || printf "$2" >"$1"; }
# binary integer 0x02911 (10 nibbles)
seed "$build/corpus/fixobj/seed-bint" 'QVQVT1--\x11\x29\x00\x00\x00'
# list 0x02A74 holding a real 0x02933, then the end marker 0x0312B
seed "$build/corpus/fixobj/seed-list" \
    'QVQVT1--\x74\x2A\x30\x93\x02\x00\x00\x00\x00\x00\x00\x00\x00\x2B\x31\x00'
# newer family: string 0x02A2C of length 15 (5 length nibbles + 10 body nibbles)
seed "$build/corpus/fixobj/seed-string" 'QVQVT2--\x2C\x2A\xF0\x00\x00\x41\x42\x43\x44\x45\x00'
# value decoder: the same list and string, a tagged real and a vector of one real
mkdir -p "$build/corpus/object_value"
seed "$build/corpus/object_value/seed-list" \
    'QVQVT1--\x74\x2A\x30\x93\x02\x00\x00\x00\x00\x00\x00\x00\x00\x2B\x31\x00'
seed "$build/corpus/object_value/seed-string" 'QVQVT2--\x2C\x2A\xF0\x00\x00\x41\x42\x43\x44\x45\x00'
seed "$build/corpus/object_value/seed-tagged" \
    'QVQVT1--\xFC\x2A\x10\x54\x33\x29\x00\x00\x00\x00\x00\x00\x00\x05\x00'
seed "$build/corpus/object_value/seed-vector" \
    'QVQVT1--\xE8\x29\x40\x02\x00\x33\x29\x10\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x70\x00'
[[ -e $build/corpus/screen_decode/seed-b ]] ||
    head -c 1091 /dev/zero >"$build/corpus/screen_decode/seed-b"
[[ -e $build/corpus/screen_decode/seed-a ]] ||
    { printf '\x1b'; head -c 1079 /dev/zero; } >"$build/corpus/screen_decode/seed-a"

# block receiver: check byte (1 = the sum), one 128-byte block of zeros, EOT
mkdir -p "$build/corpus/block_receiver" "$build/corpus/command_packet"
[[ -e $build/corpus/block_receiver/seed-block ]] ||
    { printf '\x01\x01\x01\xfe'; head -c 129 /dev/zero; printf '\x04'; } \
        >"$build/corpus/block_receiver/seed-block"
# command packet: length 3, "abc", its sum
seed "$build/corpus/command_packet/seed-packet" '\x00\x03abc\x26'

status=0
for fuzzer in "$build"/fuzz_*; do
    [[ -f $fuzzer && -x $fuzzer ]] || continue
    name=${fuzzer##*/fuzz_}
    mkdir -p "$build/corpus/$name"
    args=(-max_total_time="$seconds" -print_final_stats=1
        -artifact_prefix="$build/artifacts/$name-")
    [[ -f $root/fuzz/$name.dict ]] && args+=(-dict="$root/fuzz/$name.dict")
    log=$build/$name.log
    echo "fuzz_$name: ${seconds}s"
    if "$fuzzer" "${args[@]}" "$build/corpus/$name" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz_$name: ok, ${runs:-?} runs, corpus $(ls "$build/corpus/$name" | wc -l) inputs"
    else
        echo "fuzz_$name: FAILED (log $log, artifacts in $build/artifacts)" >&2
        tail -n 30 "$log" >&2
        status=1
    fi
done
exit $status
