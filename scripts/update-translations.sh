#!/usr/bin/env bash
# Brings the window's catalogues (translations/kestrix_LANG.ts) up to date with the texts of
# app/ and dialogs/: new texts come in unfinished, for a translator to fill (Qt Linguist, or
# any editor), and texts the sources no longer have are dropped. Usage:
# scripts/update-translations.sh
# Needs lupdate (Debian: qt6-l10n-tools, which scripts/setup.sh gui installs).
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=$(command -v lupdate6 || true)
[ -n "$lupdate" ] || lupdate=/usr/lib/qt6/bin/lupdate
[ -x "$lupdate" ] || {
    echo "lupdate not found (Debian: qt6-l10n-tools)" >&2
    exit 1
}
# No line numbers in the catalogues: they would change with every edit of a source file.
"$lupdate" -no-obsolete -locations none -extensions cpp,h app dialogs -ts translations/kestrix_*.ts
