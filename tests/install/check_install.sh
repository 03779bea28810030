#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the command found through
# PATH from another directory; then builds the Debian package and checks its files.
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" > /dev/null
mkdir "$work/elsewhere"
cd "$work/elsewhere"
report=$(printf 'c\n5.4309\nCu-Kalfa1\nsi\n8\n.\n0\n' | PATH="$work/prefix/bin:$PATH" xtalyx -r)
grep -qF ' => critical angle       = 0.2231 deg' <<< "$report" || { echo "no Si report: $report"; exit 1; }
grep -qF 'Formula:	SI 8 ' xtalyx.dat || { echo "no record in xtalyx.dat"; exit 1; }
echo "installed command works through PATH"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" > /dev/null
package=$(ls "$work"/package/xtalyx_*.deb)
files=$(dpkg-deb -c "$package" | awk '{print $6}' | grep -v '/$' | sort)
expected=$(printf '%s\n' ./usr/bin/xtalyx ./usr/libexec/xtalyx/atomsf.dat ./usr/libexec/xtalyx/xtalyx \
  ./usr/share/doc/xtalyx/README.md ./usr/share/doc/xtalyx/copyright ./usr/share/man/man1/xtalyx.1 | sort)
if [ "$files" != "$expected" ]; then
  printf 'package files differ:\n%s\nexpected:\n%s\n' "$files" "$expected"
  exit 1
fi
dpkg-deb -f "$package" Depends | grep -q 'libstdc++6' || { echo "no libstdc++6 dependency"; exit 1; }
echo "package holds the expected files"
