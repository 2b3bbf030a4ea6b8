#!/usr/bin/env bash
# deb_test.sh BUILD_DIR: builds the Debian package from the build tree, unpacks it into a
# scratch root with dpkg -x, and checks what it holds: every program starts, the files a
# desktop and the shells look for are where they look, Depends was computed, and lintian (when
# installed) reports no error.
set -euo pipefail
build=$1
scratch=$(mktemp -d /tmp/kestrix-deb-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack"; }
deb=$(ls "$scratch"/out/kestrix_*.deb)
root=$scratch/root
dpkg -x "$deb" "$root"

# Depends comes from dpkg-shlibdeps: the C library and, for the window, Qt.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libpng16-16; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

expect=(
    usr/bin/kestrix-cli usr/bin/qvsim
    usr/share/man/man1/kestrix-cli.1.gz usr/share/man/man1/qvsim.1.gz
    usr/share/bash-completion/completions/kestrix-cli
    usr/share/zsh/vendor-completions/_kestrix-cli
    usr/share/fish/vendor_completions.d/kestrix-cli.fish
    usr/share/doc/kestrix/copyright usr/share/doc/kestrix/changelog.gz
    usr/share/thumbnailers/kestrix.thumbnailer usr/share/mime/packages/kestrix.xml
)
gui=0
[ -e "$root/usr/bin/kestrix" ] && gui=1
if [ $gui = 1 ]; then
    expect+=(
        usr/share/man/man1/kestrix.1.gz
        usr/share/applications/kestrix.desktop
        usr/share/icons/hicolor/scalable/apps/kestrix.svg
        usr/share/metainfo/com.tarvell.kestrix.metainfo.xml
        usr/share/kestrix/Kestrix.qhc usr/share/kestrix/Kestrix.qch
        usr/share/kestrix/Kestrix_de.qhc usr/share/kestrix/Kestrix_de.qch
        usr/share/kestrix/Kestrix_fr.qhc usr/share/kestrix/Kestrix_fr.qch
        usr/share/kestrix/translations/kestrix_de.qm usr/share/kestrix/translations/kestrix_fr.qm
    )
    grep -q libqt6widgets6 <<<"$depends" || fail "Depends lacks Qt: $depends"
fi
for f in "${expect[@]}"; do
    [ -s "$root/$f" ] || fail "the package lacks $f"
done
for page in "$root"/usr/share/man/man1/*.gz; do
    gzip -t "$page" || fail "$page is not gzip"
done

# Every program starts from where the package puts it.
run() { timeout 20 env -i PATH=/usr/bin:/bin HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" \
    XDG_RUNTIME_DIR="$scratch" QT_QPA_PLATFORM=offscreen "$@"; }
out=$(run "$root/usr/bin/kestrix-cli" --help) || fail "kestrix-cli --help"
grep -q "^Usage: kestrix-cli" <<<"$out" || fail "kestrix-cli --help printed: $out"
for how in version --version; do
    out=$(run "$root/usr/bin/kestrix-cli" $how) || fail "kestrix-cli $how"
    grep -q "^kestrix-cli [0-9]" <<<"$out" || fail "kestrix-cli $how printed: $out"
done
# The licence: named in the machine-readable copyright file, and by the programs.
copyright=$root/usr/share/doc/kestrix/copyright
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
    fail "the copyright file is not in the machine-readable format"
grep -q '^License: GPL-3+$' "$copyright" || fail "the copyright file does not name GPL-3+"
for program in kestrix-cli qvsim; do
    out=$(run "$root/usr/bin/$program" --version) || fail "$program --version"
    grep -q "^License GPLv3+: GNU GPL version 3 or later" <<<"$out" ||
        fail "$program --version does not state the licence: $out"
done
out=$(run "$root/usr/bin/qvsim" --help) || fail "qvsim --help"
grep -q "^Usage: qvsim" <<<"$out" || fail "qvsim --help printed: $out"
out=$(run "$root/usr/bin/qvsim" --version) || fail "qvsim --version"
grep -q "^qvsim [0-9]" <<<"$out" || fail "qvsim --version printed: $out"
if [ $gui = 1 ]; then
    out=$(run "$root/usr/bin/kestrix" --version 2>/dev/null) || fail "kestrix --version"
    grep -q "^Kestrix [0-9]" <<<"$out" || fail "kestrix --version printed: $out"
    out=$(run "$root/usr/bin/kestrix" --help 2>/dev/null) || fail "kestrix --help"
    grep -q "FILE.qv" <<<"$out" || fail "kestrix --help printed: $out"
fi

# The thumbnailer as a file manager runs it: the package's file, its MIME type and its tool.
python3 "$(dirname "$0")/thumbnailer_test.py" "$root/usr/share/thumbnailers/kestrix.thumbnailer" \
    "$root/usr/share/mime/packages/kestrix.xml" "$root/usr/bin" || fail "the thumbnailer"

# lintian takes a few seconds; it is run where it is installed (scripts/setup.sh tests installs it).
if command -v lintian >/dev/null; then
    lintian --allow-root "$deb" >"$scratch/lintian.log" 2>&1 || true
    if grep -q '^E:' "$scratch/lintian.log"; then
        cat "$scratch/lintian.log"
        fail "lintian reports errors"
    fi
    grep '^[WE]:' "$scratch/lintian.log" || true
else
    echo "lintian is not installed: not run"
fi
echo "ok: $(basename "$deb")"
