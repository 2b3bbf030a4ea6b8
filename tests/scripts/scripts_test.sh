#!/usr/bin/env bash
# scripts_test.sh SOURCE_DIR: how the README's two commands answer before they do any work.
# cmake, ctest, apt-get, sudo and dpkg-query are replaced by stand-ins that log each call (and
# ctest prints a summary as the real one does), so nothing is built, installed or run:
#   scripts/demo.sh --help prints its usage and does nothing else; an unknown word is a usage
#   error;
#   scripts/run-tests.sh names each stage as it starts and ends it with its time and counts, a
#   failure ends the stage and the run with its status, an unknown stage is a usage error.
set -euo pipefail
src=$(cd "$1" && pwd)
scratch=$(mktemp -d /tmp/kestrix-scripts-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

fake=$scratch/bin
mkdir -p "$fake"
for tool in cmake ctest apt-get sudo; do
    cat >"$fake/$tool" <<STUB
#!/bin/sh
echo "$tool \$*" >>"$scratch/calls"
[ "$tool" = cmake ] && exit \${CMAKE_STATUS:-0}
[ "$tool" = ctest ] || exit 0
# The summary the real ctest ends with; CTEST_FAILING tests fail.
failed=\${CTEST_FAILING:-0}
echo "\$(( (7 - failed) * 100 / 7 ))% tests passed, \$failed tests failed out of 7"
echo
echo "Total Test time (real) =   0.01 sec"
[ "\$failed" -eq 0 ] || exit 8
STUB
    chmod +x "$fake/$tool"
done
cat >"$fake/dpkg-query" <<'STUB'
#!/bin/sh
printf 'install ok installed'
STUB
chmod +x "$fake/dpkg-query"
run() { env PATH="$fake:/usr/bin:/bin" "$@" >"$scratch/out" 2>"$scratch/err"; }

# demo.sh --help: the usage on stdout, nothing run.
run "$src/scripts/demo.sh" --help || fail "demo.sh --help exited $?"
head -1 "$scratch/out" | grep -q '^Usage: scripts/demo.sh' || fail "demo.sh --help printed: $(cat "$scratch/out")"
[ ! -s "$scratch/err" ] || fail "demo.sh --help wrote to stderr: $(cat "$scratch/err")"
[ ! -e "$scratch/calls" ] || fail "demo.sh --help ran: $(cat "$scratch/calls")"
status=0
run "$src/scripts/demo.sh" --frobnicate || status=$?
[ $status -eq 2 ] || fail "demo.sh --frobnicate exited $status"
grep -q "unknown argument '--frobnicate'" "$scratch/err" || fail "demo.sh --frobnicate said: $(cat "$scratch/err")"
[ ! -e "$scratch/calls" ] || fail "demo.sh --frobnicate ran: $(cat "$scratch/calls")"

# run-tests.sh: an unknown stage runs nothing.
status=0
run "$src/scripts/run-tests.sh" tests bogus || status=$?
[ $status -eq 2 ] || fail "run-tests.sh bogus exited $status"
grep -q "unknown stage 'bogus'" "$scratch/err" || fail "run-tests.sh bogus said: $(cat "$scratch/err")"
[ ! -e "$scratch/calls" ] || fail "run-tests.sh bogus ran: $(cat "$scratch/calls")"

# A stage that passes: its banner, then its time and counts.
run "$src/scripts/run-tests.sh" tests || fail "run-tests.sh tests exited $?: $(cat "$scratch/out" "$scratch/err")"
grep -qx '===== stage 1/1: tests: every test of the normal build (build/)' "$scratch/out" ||
    fail "no banner at the start of the stage: $(cat "$scratch/out")"
grep -qx '===== tests passed: [0-9]* s, 7 tests, 0 failed' "$scratch/out" ||
    fail "no time and counts at the end of the stage: $(cat "$scratch/out")"
grep -q '^ctest --test-dir build ' "$scratch/calls" || fail "the stage did not run ctest: $(cat "$scratch/calls")"
tail -1 "$scratch/out" | grep -qx '===== all 1 stages passed in [0-9]* s: tests' ||
    fail "no summary at the end: $(cat "$scratch/out")"

# A stage that fails ends the run with its status; the next stage does not start.
rm -f "$scratch/calls"
status=0
CTEST_FAILING=2 run "$src/scripts/run-tests.sh" tests sanitize || status=$?
[ $status -eq 8 ] || fail "a failed stage exited $status"
grep -qx '===== tests FAILED (status 8) after [0-9]* s, 7 tests, 2 failed' "$scratch/out" ||
    fail "no failure line: $(cat "$scratch/out")"
! grep -q 'stage 2/2' "$scratch/out" || fail "the next stage started after a failure"
! grep -q 'build-asan' "$scratch/calls" || fail "the sanitizer build ran after a failure"

# The first failure inside a stage ends it: a build that fails runs no test.
rm -f "$scratch/calls"
status=0
CMAKE_STATUS=1 run "$src/scripts/run-tests.sh" tests || status=$?
[ $status -eq 1 ] || fail "a failed build exited $status"
! grep -q '^ctest' "$scratch/calls" || fail "the tests ran after the build failed"
grep -qx '===== tests FAILED (status 1) after [0-9]* s, no counts in its output' "$scratch/out" ||
    fail "no failure line after the build: $(cat "$scratch/out")"
echo "ok"
