#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Installs the Debian packages that building (with "package": the .deb too; with "test": testing) dovik needs; only what is missing.
set -eu

# libdbus-1-dev: the StatusNotifierItem icon (-sni), built in whenever it is found.
# libcurl4-openssl-dev: -dev http://..., built in whenever it is found.
build="g++ cmake make pkg-config libx11-dev libxpm-dev libdbus-1-dev libcurl4-openssl-dev"
# Building the Debian package (cpack -G DEB) needs dpkg-shlibdeps for its Depends field.
packaging="dpkg-dev file"
run="xvfb xauth x11-utils imagemagick"
test="prometheus-node-exporter prometheus openssl libgtest-dev libbenchmark-dev libxtst-dev libxres-dev xdotool x11-xserver-utils wmaker fluxbox openbox blackbox pekwm icewm dbus-daemon trayer polybar lxpanel xfce4-panel tint2 i3-wm fonts-dejavu-core mate-panel lxqt-panel faketime clang libclang-rt-dev valgrind man-db groff-base lintian xfonts-base"
# The status icon's tests run waybar and swaybar on a headless sway, read back with grim,
# and click them through a pointer client built with libwayland-dev.
test="$test sway waybar grim libwayland-dev"
# And in the two desktop shells: KDE's plasmashell, with plasma-desktop (its
# desktop shell package) and kded5 (whose module is KDE's watcher of status
# icons), and gnome-shell with its AppIndicator extension.
test="$test plasma-workspace plasma-desktop kded5 gnome-shell gnome-shell-extension-appindicator"

case "${1:-build}" in
	build) wanted="$build" ;;
	package) wanted="$build $packaging" ;;
	start) wanted="$build $run" ;;
	test) wanted="$build $run $packaging $test" ;;
	*) echo "usage: $0 [build|package|start|test]" >&2; exit 2 ;;
esac

missing=""
for package in $wanted; do
	dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
		missing="$missing $package"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
