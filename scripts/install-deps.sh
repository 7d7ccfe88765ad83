#!/bin/sh
# Installs every Debian package that building, running and testing the launcher need.
# Idempotent: when everything is installed it prints nothing and exits 0.
# libtsan2 is GCC's ThreadSanitizer runtime; clang and libclang-rt-14-dev (libFuzzer and the
# sanitizer runtimes for clang) build the fuzz targets.
# libxcb-xfixes0-dev lets the window follow a compositing manager that comes and goes;
# libxcb-xtest0-dev lets the window tests press and move the pointer on a virtual display.
# libdivsufsort-dev sorts the suffixes of repetitive blocks for launcher-publish's compressor.
# lbzip2 is the parallel bzip2 that bench/publish.sh measures launcher-publish against.
# wrk replays the launcher's batch requests against nginx and PHP-FPM in bench/load.sh.
# nlohmann-json3-dev (header-only) writes the terminal mode's JSON events (--progress=json).
# dpkg-dev's dpkg-shlibdeps works out the .deb's dependencies (cmake/Packaging.cmake).
# openssl and xxd are the command-line tools operators sign update lists with; the tests run them.
# nginx, php-fpm and tinyproxy: the update server as operators run it and a forward proxy, which
# the tests start as their own processes on 127.0.0.1 (their system services are never used, and
# are kept from starting while they are installed).
set -eu

PACKAGES="
  build-essential cmake ninja-build pkg-config git clang-format dpkg-dev
  libtsan2 clang libclang-rt-14-dev
  qt6-base-dev libqt6dbus6 libgl-dev libxcb1-dev libxcb-xfixes0-dev libxcb-xtest0-dev
  qt6-webengine-dev
  xvfb xauth dbus dbus-x11 xcompmgr x11-xserver-utils
  libcurl4-openssl-dev libssl-dev libbz2-dev bzip2 libpugixml-dev libpng-dev libfontconfig-dev
  libcli11-dev lbzip2 openssl xxd libdivsufsort-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev
  nlohmann-json3-dev
  php-cli curl time strace
  nginx php-fpm tinyproxy wrk
  fonts-quattrocento
"

missing=""
for pkg in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed"; then
    missing="$missing $pkg"
  fi
done

[ -z "$missing" ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
# Packages such as nginx start their service when installed; on a machine without an init
# system, or with port 80 taken, that start fails and so would the install. A policy that
# refuses every start (exit 101) keeps them down while this script runs; one the machine already
# has stays as it is.
POLICY=/usr/sbin/policy-rc.d
if [ ! -e "$POLICY" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$POLICY" >/dev/null
  $SUDO chmod 755 "$POLICY"
  trap '$SUDO rm -f "$POLICY"' EXIT
fi
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
