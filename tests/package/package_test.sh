#!/usr/bin/env bash
# Builds the Debian package from a build folder into a scratch folder, checks
# its control fields and file list, that lintian finds no error or warning in
# it, and that its programs run from a scratch root it is unpacked into.
# Usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"
  fail "cpack did not make the package"
}
deb="$scratch/out/qx_${version}_$(dpkg --print-architecture).deb"
[[ -f "$deb" ]] || fail "no $deb: $(ls "$scratch/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == qx ]] || fail "Package is $(field Package)"
[[ "$(field Version)" == "$version" ]] || fail "Version is $(field Version), CMake says $version"
[[ "$(field Architecture)" == "$(dpkg --print-architecture)" ]] || fail "Architecture is $(field Architecture)"
[[ -n "$(field Maintainer)" ]] || fail "no Maintainer"
[[ "$(field Description)" == *Corvantix* ]] || fail "the Description does not say what the package is for"
depends=$(field Depends)
depended=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for package in libc6 libncursesw6 libstdc++6 libfuse3-3 fuse3; do
  grep -qx "$package" <<<"$depended" || fail "Depends lacks $package: $depends"
done

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' | sort >"$scratch/files"
for path in usr/bin/QX.COM usr/bin/qx usr/bin/qxmenu usr/bin/corvantix-sim usr/bin/qx-portcheck usr/bin/qx-mount \
  usr/share/man/man1/qx.1.gz usr/share/man/man1/qxmenu.1.gz usr/share/man/man1/corvantix-sim.1.gz \
  usr/share/man/man1/qx-portcheck.1.gz usr/share/man/man1/qx-mount.1.gz usr/share/doc/qx/copyright usr/share/doc/qx/changelog.gz \
  usr/share/doc/qx/README.md; do
  grep -qx "$path" "$scratch/files" || fail "the package lacks $path"
done
if grep -v '^usr/' "$scratch/files" | grep -qv '^$'; then fail "files outside /usr: $(grep -v '^usr/' "$scratch/files")"; fi

lintian --no-tag-display-limit "$deb" >"$scratch/lintian.log" 2>&1 || true
if grep -E '^(E|W): ' "$scratch/lintian.log"; then fail "lintian found the faults above"; fi

dpkg-deb -x "$deb" "$scratch/root"
bin="$scratch/root/usr/bin"
[[ "$(readlink "$bin/qx")" == QX.COM ]] || fail "qx is not a link to QX.COM"
set +e
usage=$("$bin/qx" '/?' </dev/null 2>&1)
code=$?
set -e
[[ $code -eq 255 && "$usage" == *"/s /t /r /l /e /f /d"* ]] || fail "the unpacked qx /? gave $code: $usage"
# German as delivered, whatever the build folder's QX.COM was switched to.
[[ "$usage" == *"Gebrauch: QX"* ]] || fail "the unpacked qx does not speak German: $usage"
[[ "$("$bin/qxmenu" --version)" == "qxmenu $version" ]] || fail "the unpacked qxmenu --version: $("$bin/qxmenu" --version)"
echo "qx_${version} package: fields, files, lintian and the unpacked programs as expected"
