#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kestrix need.
# Idempotent and quiet when everything is already there.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-tools-dev qt6-tools-dev-tools libqt6help6 qt6-documentation-tools
    libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libpng-dev
    lrzsz socat
    xvfb xdotool openbox
    clang libclang-rt-14-dev clang-format
    dpkg-dev lintian desktop-file-utils appstream shared-mime-info bash-completion zsh fish
    qemu-system-x86 busybox-static cpio kmod python3
)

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
