#!/usr/bin/env bash
# Installs the Debian packages a job needs, and nothing more:
#
#   scripts/setup.sh          building and running the command-line tool and the simulator
#   scripts/setup.sh gui      the same, and the window (Qt)
#   scripts/setup.sh tests    everything the whole test suite needs: the window, the tests and
#                             benchmarks, the sanitizer and fuzz builds, the packaging checks
#
# Idempotent and quiet when everything is already there.
set -euo pipefail

# Building and running kestrix-cli and qvsim (libedit: the line editor of kestrix-cli shell).
build=(cmake ninja-build g++ pkg-config libpng-dev libedit-dev)
# The window: Qt's widgets and help, the tool that builds the help collection, the tools that
# build the window's catalogues of other languages, and Qt's own catalogues.
gui=(qt6-base-dev qt6-tools-dev qt6-tools-dev-tools libqt6help6 qt6-documentation-tools libgl-dev
    qt6-l10n-tools qt6-translations-l10n)

# The test suite: its libraries and peers (lrzsz, socat), the window under a virtual display,
# clang for the fuzz targets, the packaging checks (lintian, desktop file, AppStream, MIME
# type, the shell completions), and what a screen reader reads the window through (a D-Bus
# session, the AT-SPI bus and registry, Debian's Python with pyatspi).
tests=(
    libgtest-dev libgmock-dev libbenchmark-dev
    lrzsz socat
    xvfb xdotool openbox
    clang libclang-rt-14-dev clang-format
    dpkg-dev lintian desktop-file-utils appstream shared-mime-info bash-completion zsh fish
    qemu-system-x86 busybox-static cpio kmod python3
    dbus at-spi2-core python3-pyatspi
)

packages=("${build[@]}")
for job in "$@"; do
    case $job in
        gui) packages+=("${gui[@]}") ;;
        tests) packages+=("${gui[@]}" "${tests[@]}") ;;
        *)
            echo "usage: $0 [gui] [tests]" >&2
            exit 2
            ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
