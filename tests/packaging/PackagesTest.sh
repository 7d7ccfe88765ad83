#!/bin/sh
# The packages of a build, as operators and players get them: CPack packs the build as it is
# (nothing is rebuilt), the .deb is unpacked into a temporary root with dpkg -x, and its tools
# run from there: skinwright configures a copy of the launcher template, which it refuses unless
# that copy still carries its resources, and launcher-publish publishes a small client. Each .deb
# carries its copyright file; the operators' one does not depend on the browser engine, whose
# module comes in a .deb of its own when the build has one. The player's .tar.gz must hold the
# launcher, and the browser module when the build has one.
# Usage: PackagesTest.sh CPACK_CONFIG WITH_BROWSER_MODULE(0|1)
set -eu

config=$1
with_browser=$2
package=orvane-launcher

work=$(mktemp -d "${TMPDIR:-/tmp}/packages-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
expect_file() {
  [ -f "$1" ] || fail "$2: $1 is missing"
}

cpack --config "$config" -G "DEB;TGZ" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack could not make the packages"; }

set -- "$work"/out/${package}_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  fail "expected one .deb of $package in $work/out, found: $(ls "$work/out")"
fi
deb=$1
[ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "$deb is not the package $package"
shlibdeps=0
if command -v dpkg-shlibdeps >/dev/null; then
  shlibdeps=1
  # dpkg-shlibdeps worked out the shared libraries: the C library is among them.
  dpkg-deb -f "$deb" Depends | grep -q 'libc6' ||
    fail "$deb has no Depends on libc6: dpkg-shlibdeps did not run"
fi
# The tools and the template do without the browser engine: only the module needs it.
if dpkg-deb -f "$deb" Depends | grep -qi 'webengine'; then
  fail "$deb depends on the browser engine: $(dpkg-deb -f "$deb" Depends)"
fi
if dpkg-deb -c "$deb" | grep -q 'liblauncher-browser'; then
  fail "$deb holds the browser module, which belongs in $package-browser"
fi

# Debian's copyright file, in the machine-readable format, naming the works the programs carry.
expect_copyright() {
  expect_file "$1" "the copyright file of $2"
  head -n 1 "$1" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$1 is not a machine-readable copyright file"
  for license in OFL-1.1 BSD-3-clause Expat; do
    grep -qx "License: $license" "$1" || fail "$1 gives no text of the license $license"
  done
}

root=$work/root
dpkg -x "$deb" "$root"
usr=$root/usr
share=$usr/share/$package
expect_copyright "$usr/share/doc/$package/copyright" "$package"
for tool in launcher-publish skinwright; do
  [ -x "$usr/bin/$tool" ] || fail "the .deb has no $tool in /usr/bin"
done
# A launcher updates the folder it lives in: it is a template to copy, never a command.
[ ! -e "$usr/bin/launcher" ] || fail "the .deb puts the launcher in /usr/bin"
[ -x "$share/launcher-template/launcher" ] || fail "the .deb has no launcher template"

set -- "$work"/out/${package}-browser_*.deb
if [ "$with_browser" = 1 ]; then
  if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    fail "expected one .deb of $package-browser in $work/out, found: $(ls "$work/out")"
  fi
  browser_deb=$1
  [ "$(dpkg-deb -f "$browser_deb" Package)" = "$package-browser" ] ||
    fail "$browser_deb is not the package $package-browser"
  dpkg-deb -f "$browser_deb" Depends | grep -q "$package (= $(dpkg-deb -f "$deb" Version))" ||
    fail "$browser_deb does not depend on the template of its own version: $(dpkg-deb -f "$browser_deb" Depends)"
  if [ "$shlibdeps" = 1 ]; then
    dpkg-deb -f "$browser_deb" Depends | grep -qi 'webengine' ||
      fail "$browser_deb does not depend on the browser engine: $(dpkg-deb -f "$browser_deb" Depends)"
  fi
  # Unpacked over the same root, the module lands beside the template.
  dpkg -x "$browser_deb" "$root"
  expect_file "$share/launcher-template/liblauncher-browser.so" "the template's browser module"
  expect_copyright "$usr/share/doc/$package-browser/copyright" "$package-browser"
elif [ -f "$1" ]; then
  fail "the build has no browser module, yet cpack made $1"
fi
expect_file "$share/server/download.php" "the batch endpoint"
expect_file "$share/server/nginx/launcher-location.conf" "the nginx snippet"
expect_file "$share/server/php-fpm/launcher-pool.conf" "the PHP-FPM snippet"
expect_file "$usr/share/doc/$package/README.md" "the README"
expect_file "$usr/share/doc/$package/docs/architecture.md" "the architecture page"

"$usr/bin/launcher-publish" --help >"$work/help.txt" 2>&1 ||
  { cat "$work/help.txt" >&2; fail "launcher-publish --help failed from the .deb"; }

# An operator's first steps with the package: copy the template and configure it. skinwright
# refuses a copy that lost the resources the launcher carries after its executable image.
cp "$share/launcher-template/launcher" "$work/launcher"
"$usr/bin/skinwright" settings set "$work/launcher" --base-url http://127.0.0.1:8080/game/ \
  --game-path 'bin\game' >"$work/skinwright.log" 2>&1 ||
  { cat "$work/skinwright.log" >&2; fail "skinwright refused the copied launcher template"; }
"$usr/bin/skinwright" settings show "$work/launcher" | grep -q 'http://127.0.0.1:8080/game/' ||
  fail "the copied launcher template does not show the settings skinwright wrote"

# Then a publish. The client leaves the launcher out: compressing it would be most of this
# test's time.
client=$work/client
mkdir -p "$client/bin" "$client/data"
printf '#!/bin/sh\necho game\n' >"$client/bin/game"
seq 1 5000 >"$client/data/numbers.txt"
served=$work/served
"$usr/bin/launcher-publish" "$client" "$served" >"$work/publish.log" 2>&1 ||
  { cat "$work/publish.log" >&2; fail "launcher-publish from the .deb failed"; }
expect_file "$served/files.xml" "the update list of the publish"
expect_file "$served/download.php" "the publish's download.php"
expect_file "$served/data/numbers.txt.bz2" "the publish's compressed file"
bzip2 -dc "$served/data/numbers.txt.bz2" | cmp -s - "$client/data/numbers.txt" ||
  fail "data/numbers.txt.bz2 does not decompress to data/numbers.txt"
grep -qF 'path="data\numbers.txt"' "$served/files.xml" ||
  fail "files.xml does not list data/numbers.txt"

set -- "$work"/out/*-player.tar.gz
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  fail "expected one player .tar.gz in $work/out, found: $*"
fi
tar -tzf "$1" >"$work/player.txt"
expected="launcher"
if [ "$with_browser" = 1 ]; then
  expected="launcher liblauncher-browser.so"
fi
for file in $expected; do
  grep -qx "\(\./\)\?$file" "$work/player.txt" || fail "$1 has no $file at its top"
done
if grep -q 'skinwright\|launcher-publish\|download.php' "$work/player.txt"; then
  fail "$1 holds operators' tools: $(cat "$work/player.txt")"
fi
echo "packages: $(basename "$deb") and $(basename "$1") hold what they should"
