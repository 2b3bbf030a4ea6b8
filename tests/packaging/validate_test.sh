#!/usr/bin/env bash
# validate_test.sh SOURCE_DIR: the desktop file and the AppStream data pass their validators,
# and the MIME type, compiled by update-mime-database, matches *.qv and the QVQV magic.
set -euo pipefail
src=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d /tmp/kestrix-validate-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

desktop-file-validate "$src/app/kestrix.desktop" || fail "desktop-file-validate"
grep -qx 'MimeType=application/x-kestrix-object;' "$src/app/kestrix.desktop" ||
    fail "the desktop file does not list the object file type"
appstreamcli validate --no-net "$src/app/com.tarvell.kestrix.metainfo.xml" || fail "appstreamcli"

mkdir -p "$scratch/mime/packages"
cp "$src/app/kestrix-mime.xml" "$scratch/mime/packages/kestrix.xml"
update-mime-database "$scratch/mime" >/dev/null 2>&1 || fail "update-mime-database"
grep -qx '[0-9]*:application/x-kestrix-object:\*\.qv' "$scratch/mime/globs2" ||
    fail "no *.qv glob: $(cat "$scratch/mime/globs2")"
grep -aq 'QVQV' "$scratch/mime/magic" || fail "no QVQV magic"
grep -q '<comment>Calculator object</comment>' \
    "$scratch/mime/application/x-kestrix-object.xml" || fail "no comment"
grep -q '<icon name="kestrix"/>' "$scratch/mime/application/x-kestrix-object.xml" ||
    fail "no icon"
echo ok
