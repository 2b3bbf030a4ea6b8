#!/usr/bin/env bash
# completion_test.sh SOURCE_DIR CLI: runs the bash completion of kestrix-cli for a table of
# command lines and compares the candidates; checks the zsh and fish scripts' syntax where those
# shells are installed.
set -uo pipefail
src=$(cd "$1" && pwd)
cli=$2
here=$(cd "$(dirname "$0")" && pwd)
script=$src/packaging/kestrix-cli.bash
scratch=$(mktemp -d /tmp/kestrix-complete-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/work/sub" && touch "$scratch/work/one.qv" "$scratch/work/two.qv"
ln -s "$(readlink -f "$cli")" "$scratch/kestrix-cli"
export PATH=$scratch:$PATH KESTRIX_NO_SYSTEM_PORTS=1 XDG_CONFIG_HOME=$scratch/config
export KESTRIX_EXTRA_PORTS=/tmp/calc-a:/tmp/calc-b
cd "$scratch/work"

failures=0
# expect "WORDS (the last one is being completed)" "candidates, blank-separated"
expect() {
    local words=$1 want=$2 got
    # shellcheck disable=SC2086
    got=$(eval "\"$here/complete.sh\" \"$script\" $words" | tr '\n' ' ' | sed 's/ $//')
    if [ "$got" != "$want" ]; then
        echo "FAIL: [$words] gave [$got], expected [$want]"
        failures=$((failures + 1))
    fi
}
expect "kestrix-cli ''" \
    "backup capture cat fix get help info ls mv ports put receive restore rm send shell show thumbnail version"
expect "kestrix-cli re" "receive restore"
expect "kestrix-cli help re" "receive restore"
expect "kestrix-cli shell -" "--keep-going -f"
expect "kestrix-cli shell -f o" "one.qv"
expect "kestrix-cli help get ''" ""
expect "kestrix-cli --sp" "--speed"
expect "kestrix-cli --a" "--all"
expect "kestrix-cli --ports '/dev/*' --all i" "info"
expect "kestrix-cli --port ''" "/tmp/calc-a /tmp/calc-b auto"
expect "kestrix-cli --port /tmp/calc-a --speed 9600 l" "ls"
expect "kestrix-cli -q ls -" "--json -R -l"
expect "kestrix-cli get -" "--no-clobber --text -n -o"
expect "kestrix-cli put --" "--name --string --text --to"
expect "kestrix-cli put --name ''" ""
expect "kestrix-cli put ''" "one.qv sub two.qv"
expect "kestrix-cli send o" "one.qv"
expect "kestrix-cli fix t" "two.qv"
expect "kestrix-cli get -o ''" "sub"
expect "kestrix-cli put --to ''" ""
expect "kestrix-cli show --" "--full --json --png --scale"
expect "kestrix-cli show --png ''" "one.qv sub two.qv"
expect "kestrix-cli show --scale ''" "1 16 2 4 8"
expect "kestrix-cli cat -" "--full --json"
expect "kestrix-cli cat ''" ""
expect "kestrix-cli th" "thumbnail"
expect "kestrix-cli thumbnail o" "one.qv"
expect "kestrix-cli ports --" "--json --watch"

if command -v zsh >/dev/null; then
    zsh -n "$src/packaging/_kestrix-cli" || { echo "FAIL: zsh syntax"; failures=$((failures + 1)); }
fi
if command -v fish >/dev/null; then
    fish -n "$src/packaging/kestrix-cli.fish" || { echo "FAIL: fish syntax"; failures=$((failures + 1)); }
    got=$(fish -c "source '$src/packaging/kestrix-cli.fish'; complete -C'kestrix-cli show --'" |
        cut -f1 | sort | tr '\n' ' ')
    [ "$got" = "--full --json --png --scale " ] ||
        { echo "FAIL: fish show -- gave [$got]"; failures=$((failures + 1)); }
    got=$(fish -c "source '$src/packaging/kestrix-cli.fish'; complete -C'kestrix-cli --port '" |
        cut -f1 | tr '\n' ' ')
    [ "$(tr " " "\n" <<<"$got" | sort | tr "\n" " ")" = " /tmp/calc-a /tmp/calc-b auto " ] ||
        { echo "FAIL: fish --port gave [$got]"; failures=$((failures + 1)); }
fi
[ $failures = 0 ] && echo ok
exit $((failures > 0))
