#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package's Maintainer and Homepage fields come from the cache
# variables QUARRIMEL_MAINTAINER and QUARRIMEL_HOMEPAGE. Configures the
# source folder afresh with and without them (the configuring is all they
# change), packs the files of the given build folder with each
# configuration and reads the fields back with dpkg-deb; lintian, when
# installed, must accept both packages without an error or a warning.
# The values are those of the README's example command. Values that would
# make a broken field stop the configuring instead.
#
# Usage: package_test.sh path/to/source-folder path/to/build-folder cmake cpack
set -u
source_dir=$(realpath "$1")
build=$(realpath "$2")
cmake=$3
cpack=$4
for tool in dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed; skipped"
    exit 77
  fi
done
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
fail() {
  echo "FAIL [$name]: $*"
  failed=$((failed + 1))
}

# configure FOLDER CACHE-SETTING... : configures the sources into FOLDER.
configure() {
  local folder=$1
  shift
  "$cmake" -S "$source_dir" -B "$work/$folder" -G "$generator" \
    -DBUILD_TESTING=OFF "$@" >"$work/$folder.log" 2>&1
}

# package FOLDER: packs the build folder's files as FOLDER's configuration
# says, and prints the path of the package.
package() {
  "$cpack" -G DEB --config "$work/$1/CPackConfig.cmake" -B "$work/$1/out" \
    -D "CPACK_INSTALL_CMAKE_PROJECTS=$build;quarrimel;ALL;/" >"$work/$1.cpack.log" 2>&1 ||
    { cat "$work/$1.cpack.log"; return 1; }
  ls "$work/$1"/out/*.deb
}

# check_package NAME EXPECTED-MAINTAINER EXPECTED-HOMEPAGE CACHE-SETTING...
check_package() {
  name=$1
  local maintainer=$2 homepage=$3 deb before=$failed
  shift 3
  configure "$name" "$@" || { fail "configuring failed: $(cat "$work/$name.log")"; return; }
  deb=$(package "$name") || { fail "cpack failed"; return; }
  [[ $(dpkg-deb -f "$deb" Maintainer) == "$maintainer" ]] ||
    fail "Maintainer is '$(dpkg-deb -f "$deb" Maintainer)', expected '$maintainer'"
  [[ $(dpkg-deb -f "$deb" Homepage) == "$homepage" ]] ||
    fail "Homepage is '$(dpkg-deb -f "$deb" Homepage)', expected '$homepage'"
  if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
      fail "lintian: $(grep -v 'root privileges' "$work/lintian.log")"
  fi
  ((failed == before)) && passed=$((passed + 1))
}

placeholder="Maintainer not set <maintainer-not-set@quarrimel.invalid>"
check_package unset "$placeholder" "" -DQUARRIMEL_MAINTAINER= -DQUARRIMEL_HOMEPAGE=
# The README's command, its settings applied to a folder of this test's.
name=set
readme_command=$(grep -m1 '^    cmake -S \. -B build -DQUARRIMEL_MAINTAINER=' "$source_dir/README.md")
if [[ -z $readme_command ]]; then
  fail "the README lost its command that sets the fields"
else
  eval "set -- ${readme_command#*-B build }"
  check_package set "Ann Smith <ann@example.net>" "https://example.net/quarrimel" "$@"
fi
command -v lintian >/dev/null || echo "note: lintian not installed; its verdict not checked"

# A build folder configured when the placeholder at example.org was the
# cache's default still holds it; it must not reach the package.
name=old-default-cleared
if ! configure old "-DQUARRIMEL_MAINTAINER=quarrimel developers <quarrimel@users.noreply.example.org>"; then
  fail "configuring failed: $(cat "$work/old.log")"
elif ! grep -qxF "set(CPACK_PACKAGE_CONTACT \"$placeholder\")" "$work/old/CPackConfig.cmake"; then
  fail "the old default stays: $(grep CPACK_PACKAGE_CONTACT "$work/old/CPackConfig.cmake")"
else
  passed=$((passed + 1))
fi

# Malformed values: configuring stops and names the variable.
while IFS='|' read -r name setting variable; do
  if configure bad "$setting"; then
    fail "configuring accepted $setting"
  elif ! grep -q "$variable must" "$work/bad.log"; then
    fail "no message about $variable: $(cat "$work/bad.log")"
  else
    passed=$((passed + 1))
  fi
  rm -rf "$work/bad"
done <<'EOF'
maintainer-without-address|-DQUARRIMEL_MAINTAINER=Ann Smith|QUARRIMEL_MAINTAINER
maintainer-address-only|-DQUARRIMEL_MAINTAINER=<ann@example.net>|QUARRIMEL_MAINTAINER
maintainer-two-addresses|-DQUARRIMEL_MAINTAINER=Ann <a@example.net>, Bo <b@example.net>|QUARRIMEL_MAINTAINER
homepage-without-scheme|-DQUARRIMEL_HOMEPAGE=example.net/quarrimel|QUARRIMEL_HOMEPAGE
EOF

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
