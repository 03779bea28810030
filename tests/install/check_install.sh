#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the program found through
# PATH from another directory, and the Python module found through PYTHONPATH,
# also after the installed tree has been moved; then builds the Debian
# packages (the program's and the module's python3-xtalyx), checks their
# files, versions and dependencies, runs lintian on them and the module of
# the unpacked packages. The package part is skipped, and says so, where the
# Debian tools are missing.
#   check_install.sh BUILD_DIR VERSION [MODULE_FILE]
# MODULE_FILE, the module's file name, when the build has the module.
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
module=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

si_report() {
  local prefix=$1 report
  report=$(printf 'c\n5.4309\nCu-Kalfa1\nsi\n8\n.\n0\n' | PATH="$prefix/bin:$PATH" xtalyx -r)
  grep -qF ' => critical angle       = 0.2231 deg' <<< "$report" || { echo "no Si report: $report"; exit 1; }
  grep -qF 'Formula:	SI 8 ' xtalyx.dat || { echo "no record in xtalyx.dat"; exit 1; }
  rm xtalyx.dat
  PATH="$prefix/bin:$PATH" xtalyx reflect --crystal Si --line Cu-Kalfa1 111 --format csv \
    | grep -q '^1,1,1,' || { echo "no Si 111 from the installed crystal library"; exit 1; }
}

# The module of an installation, from another directory, with its data.
module_report() {
  local folder=$1 report
  [ -f "$folder/$module" ] && [ -f "$folder/xtalyx.pyi" ] \
    || { echo "no module $module and its stub in $folder"; exit 1; }
  report=$(cd "$work/elsewhere" && PYTHONPATH="$folder" /usr/bin/python3 -c \
    "import xtalyx; print(xtalyx.reflect('Si', '111', energy='8keV'))")
  grep -q '^1  1  1 ' <<< "$report" || { echo "no Si 111 from the module in $folder: $report"; exit 1; }
}

cmake --install "$build" --prefix "$work/prefix" > /dev/null
[ -x "$work/prefix/bin/xtalyx" ] && [ ! -e "$work/prefix/bin/atomsf.dat" ] \
  && [ -f "$work/prefix/share/xtalyx/atomsf.dat" ] || { echo "unexpected installed layout"; exit 1; }
mkdir "$work/elsewhere"
cd "$work/elsewhere"
si_report "$work/prefix"
if [ -n "$module" ]; then
  # Under a prefix other than /usr, the versioned folder Debian's python3 looks in
  # for /usr/local.
  folder=$(echo "$work"/prefix/lib/python3.*/dist-packages)
  /usr/bin/python3 -c 'import sys; sys.exit(sys.argv[1] not in sys.path)' \
    "/usr/local/${folder#"$work"/prefix/}" \
    || { echo "the module's folder ${folder#"$work"/prefix/} is not on python3's path"; exit 1; }
  module_report "$folder"
fi
mv "$work/prefix" "$work/moved"
si_report "$work/moved"
echo "installed command finds its data through PATH, also in a moved tree"
if [ -n "$module" ]; then
  module_report "$(echo "$work"/moved/lib/python3.*/dist-packages)"
  echo "installed module finds its data, also in a moved tree"
fi

skip() { echo "$1 skipped: $2 not found"; exit 0; }
command -v dpkg-deb > /dev/null || skip "package check" dpkg-deb
command -v dpkg-shlibdeps > /dev/null || skip "package check" "dpkg-shlibdeps (package dpkg-dev)"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" > /dev/null
package=$(ls "$work"/package/xtalyx_*.deb)
python_package=
if [ -n "$module" ]; then
  python_package=$(ls "$work"/package/python3-xtalyx_*.deb)
  python_files=$(dpkg-deb -c "$python_package" | awk '{print $6}' | grep -v '/$' | sort)
  expected=$(printf '%s\n' "./usr/lib/python3/dist-packages/$module" \
    ./usr/lib/python3/dist-packages/xtalyx.pyi \
    ./usr/share/doc/python3-xtalyx/changelog.Debian.gz ./usr/share/doc/python3-xtalyx/copyright \
    ./usr/share/doc/python3-xtalyx/python.md.gz \
    ./usr/share/lintian/overrides/python3-xtalyx | sort)
  if [ "$python_files" != "$expected" ]; then
    printf 'module package files differ:\n%s\nexpected:\n%s\n' "$python_files" "$expected"
    exit 1
  fi
  depends=$(dpkg-deb -f "$python_package" Depends)
  for needed in "xtalyx (= $(dpkg-deb -f "$package" Version))" python3-numpy 'python3 (>= '; do
    grep -qF "$needed" <<< "$depends" || { echo "python3-xtalyx lacks $needed: $depends"; exit 1; }
  done
fi
files=$(dpkg-deb -c "$package" | awk '{print $6}' | grep -v '/$' | sort)
crystals=$(ls "$build/crystals" | sed 's|^|./usr/share/xtalyx/crystals/|')
expected=$(printf '%s\n' ./usr/bin/xtalyx ./usr/share/xtalyx/atomsf.dat \
  ./usr/share/xtalyx/attenuation.dat ./usr/share/xtalyx/ions.dat ./usr/share/xtalyx/materials.txt \
  ./usr/share/xtalyx/thermal.dat ./usr/share/xtalyx/elastic.txt $crystals \
  ./usr/share/xtalyx/fprime_chantler.dat ./usr/share/xtalyx/fprime_kissel.dat \
  ./usr/share/xtalyx/fprime_henke.dat \
  ./usr/share/doc/xtalyx/README.md.gz ./usr/share/doc/xtalyx/changelog.Debian.gz \
  ./usr/share/doc/xtalyx/guide.md.gz ./usr/share/doc/xtalyx/physics.md.gz \
  ./usr/share/doc/xtalyx/copyright ./usr/share/lintian/overrides/xtalyx \
  ./usr/share/bash-completion/completions/xtalyx \
  ./usr/share/man/man1/xtalyx.1.gz | sort)
if [ "$files" != "$expected" ]; then
  printf 'package files differ:\n%s\nexpected:\n%s\n' "$files" "$expected"
  exit 1
fi
dpkg-deb -f "$package" Depends | grep -q 'libstdc++6' || { echo "no libstdc++6 dependency"; exit 1; }
dpkg-deb -f "$package" Recommends | grep -q 'gnuplot-nox' || { echo "gnuplot-nox not recommended"; exit 1; }
package_version=$(dpkg-deb -f "$package" Version)
[[ $package_version == "$version"-* ]] || { echo "package version $package_version, not $version"; exit 1; }
dpkg-deb -x "$package" "$work/root"
if [ -n "$module" ]; then
  dpkg-deb -x "$python_package" "$work/root"
  module_report "$work/root/usr/lib/python3/dist-packages"
  [ "$(PYTHONPATH="$work/root/usr/lib/python3/dist-packages" /usr/bin/python3 -c \
       'import xtalyx; print(xtalyx.__version__)')" = "$version" ] \
    || { echo "the module of the package is not of version $version"; exit 1; }
fi
title=$(gzip -dc "$work/root/usr/share/man/man1/xtalyx.1.gz" | grep '^\.TH ')
grep -qF "\"xtalyx $version\"" <<< "$title" || { echo "manual page of another version: $title"; exit 1; }
program_version=$("$work/root/usr/bin/xtalyx" --version)
[ "$program_version" = "xtalyx $version" ] || { echo "program says $program_version"; exit 1; }
echo "package holds the expected files, all of version $version"

command -v lintian > /dev/null || skip "lintian check" lintian
lintian --fail-on error,warning "$package" $python_package
echo "lintian finds no errors and no warnings"
