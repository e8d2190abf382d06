#!/bin/sh
# Installs the Debian packages that building (and, with "test", testing) dovik needs; only what is missing.
set -eu

build="g++ cmake make pkg-config libx11-dev libxpm-dev"
run="xvfb xauth x11-utils imagemagick"
test="libgtest-dev libbenchmark-dev libxtst-dev libxres-dev xdotool wmaker fluxbox faketime clang libclang-rt-14-dev valgrind man-db groff-base dpkg-dev file"

case "${1:-build}" in
	build) wanted="$build" ;;
	start) wanted="$build $run" ;;
	test) wanted="$build $run $test" ;;
	*) echo "usage: $0 [build|start|test]" >&2; exit 2 ;;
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
