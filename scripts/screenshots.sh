#!/usr/bin/env bash
# Pictures of Kestrix's windows as an X server shows them (Xvfb), at scale 1 and 2, with the
# default and with a dark palette, in English, German and French, for a person to look at.
# Usage: scripts/screenshots.sh [FOLDER]; KESTRIX_SHOT_LANGUAGES="de" takes one language only.
# Needs xvfb and openbox (scripts/setup.sh tests installs them).

set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
cmake --build build --target gui_screenshots kestrix_help >/dev/null
for lang in ${KESTRIX_SHOT_LANGUAGES:-en de fr}; do
for scale in 1 2; do
    for look in light dark; do
        dir="$out/scale$scale-$look"
        [ "$lang" = en ] || dir+="-$lang"
        rm -rf "$dir" && mkdir -p "$dir"
        flag=""
        [ "$look" = dark ] && flag="--dark"
        # openbox draws the window frames, so that titles and frame buttons show.
        LANGUAGE=$lang QT_SCALE_FACTOR=$scale KESTRIX_HELP_COLLECTION="$PWD/build/app/Kestrix.qhc" \
            xvfb-run -a -s "-screen 0 1920x1200x24" bash -c '
                openbox & wm=$!
                sleep 1
                build/tests/gui/gui_screenshots "$@"; status=$?
                kill $wm
                exit $status' screenshots "$dir" $flag
    done
done
done
echo "pictures in $out"
