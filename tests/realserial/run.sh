#!/usr/bin/env bash
# The real-serial-driver stage: kestrix-cli in a small Linux guest under QEMU, on the kernel's
# own 8250 UART (/dev/ttyS1) and USB serial driver (ftdi_sio, /dev/ttyUSB0), with qvsim as the
# calculator on the host end. Usage: tests/realserial/run.sh [BUILD_DIR]  (default build)
#
# The kernel is Debian's current image package, fetched once with apt-get download into
# $KESTRIX_STAGE_CACHE (default ~/.cache/kestrix/realserial) and unpacked there; it is never
# installed on this machine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
cache=${KESTRIX_STAGE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrix/realserial}

fail() {
    echo "realserial: FAILED: $*" >&2
    exit 1
}

for tool in qemu-system-x86_64 busybox cpio depmod python3 apt-get dpkg; do
    command -v "$tool" > /dev/null || fail "QEMU cannot run the stage: '$tool' is missing (scripts/setup.sh installs it)"
done
[ -x "$build/cli/kestrix-cli" ] && [ -x "$build/sim/qvsim" ] ||
    fail "no kestrix-cli and qvsim in $build: build them first"

# The kernel: the package that linux-image-amd64 depends on (its name carries the ABI version,
# which changes with security updates).
kernel_package() {
    apt-cache depends linux-image-amd64 2> /dev/null |
        sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n 1
}
package=$(kernel_package)
if [ -z "$package" ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq > /dev/null 2>&1 || true
    package=$(kernel_package)
fi
[ -n "$package" ] || fail "cannot tell which kernel package linux-image-amd64 needs (run apt-get update)"
version=${package#linux-image-}
kroot="$cache/$package"
if [ ! -f "$kroot/boot/vmlinuz-$version" ]; then
    mkdir -p "$cache"
    rm -rf "$kroot" "$cache"/download
    mkdir -p "$cache/download"
    (cd "$cache/download" && apt-get download "$package" > /dev/null 2>&1) ||
        fail "cannot download the kernel package $package"
    echo "realserial: unpacking the kernel package $package into $kroot (it stays there for later runs)"
    dpkg -x "$cache"/download/*.deb "$kroot.tmp" && mv "$kroot.tmp" "$kroot"
    rm -rf "$cache/download"
fi
echo "realserial: the guest's kernel is in $kroot ($(du -sh "$cache" | cut -f1) in $cache; rm -rf $cache frees it, the next run fetches it again)"

# The initramfs: busybox, the USB serial modules with their modules.dep, kestrix-cli with the
# libraries it loads, and the guest's scripts.
work="$build/realserial"
rm -rf "$work/root"
mkdir -p "$work/root"/{bin,usr/bin,lib/mdev,etc,proc,sys,dev,tmp}
root="$work/root"
cp "$(command -v busybox)" "$root/bin/busybox"
mods="lib/modules/$version"
mkdir -p "$root/$mods"
for m in usb/common/usb-common usb/core/usbcore usb/host/xhci-hcd usb/host/xhci-pci \
    usb/serial/usbserial usb/serial/ftdi_sio; do
    src=$(ls "$kroot/$mods/kernel/drivers/$m".ko* 2> /dev/null | head -n 1)
    [ -n "$src" ] || fail "the kernel package has no module $m"
    mkdir -p "$root/$mods/kernel/drivers/$(dirname "$m")"
    cp "$src" "$root/$mods/kernel/drivers/$(dirname "$m")/"
done
cp "$kroot/$mods"/modules.{builtin,builtin.modinfo,order} "$root/$mods/"
depmod -b "$root" "$version"
cp "$build/cli/kestrix-cli" "$root/usr/bin/"
for lib in $(ldd "$build/cli/kestrix-cli" | grep -o '/[^ ]*'); do
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
done
install -m 755 "$here/init" "$root/init"
install -m 644 "$here/host-commands" "$root/bin/host-commands"
install -m 755 "$here/serial-by-id" "$root/lib/mdev/serial-by-id"
install -m 644 "$here/mdev.conf" "$root/etc/mdev.conf"




exec python3 "$here/stage.py" --kernel "$kroot/boot/vmlinuz-$version" --root "$root" \
    --work "$work" --cli "$build/cli/kestrix-cli" --qvsim "$build/sim/qvsim"
