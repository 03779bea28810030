#!/usr/bin/env bash
# compare-numbers: agreement in all but the last digits passes; a changed
# value, word or line count fails.
#   check_compare_numbers.sh TOOL
set -uo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'case Si-111 160.1950175083889 -0.0 3.368174918278094e-05\nreflection 2 2 2 0.0\n' > "$work/a"
expect() {
  local want=$1 text=$2 what=$3
  printf '%b' "$text" > "$work/b"
  "$tool" "$work/a" "$work/b" > /dev/null
  [ $? -eq "$want" ] || { echo "compare-numbers: $what gave the wrong verdict"; exit 1; }
}
expect 0 'case Si-111 160.1950175083890 0.0 3.3681749182780945e-05\nreflection 2 2 2 1.7763568394002505e-15\n' "last digits"
expect 1 'case Si-111 160.1951175083890 0.0 3.368174918278094e-05\nreflection 2 2 2 0.0\n' "a changed value"
expect 1 'case Ge-111 160.1950175083889 -0.0 3.368174918278094e-05\nreflection 2 2 2 0.0\n' "a changed word"
expect 1 'case Si-111 160.1950175083889 -0.0 3.368174918278094e-05\n' "a missing line"
