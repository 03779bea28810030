#!/usr/bin/env bash
# The bash completion drives the program found through PATH: each case is the
# command line typed so far (the last word is the one being completed) and the
# completions expected, in the order bash sorts them.
#   check_completion.sh PROGRAM_DIR COMPLETION_SCRIPT
set -uo pipefail
PATH="$1:$PATH"
# shellcheck source=/dev/null
source "$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/sub"
touch "$work/si.cif" "$work/Q.CIF" "$work/notes.txt"

failed=0
check() {
  local line=$1 expected=$2
  read -ra COMP_WORDS <<< "$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _xtalyx
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' ')
  if [ "$got" != "$expected" ]; then
    printf 'completing "%s": got "%s", expected "%s"\n' "$line" "$got" "$expected"
    failed=1
  fi
}

cd "$work" || exit 1
check 'xtalyx '                    'angle bragg crystals curve filter help lines list materials monochromator optics reflect'
check 'xtalyx mono'                'monochromator'
check 'xtalyx monochromator --arr' '--arrangement'
check 'xtalyx monochromator --arrangement ' '++ +-'
check 'xtalyx monochromator --curve r' 'rocking'
check 'xtalyx monochromator --second Ge' 'Ge:'
check 'xtalyx monochromator --har' '--harmonics'
check 'xtalyx monochromator --mosaic-sh' '--mosaic-shape'
check 'xtalyx monochromator --bend'  '--bend-radius'
check 'xtalyx monochromator --temp'  '--temperature'
check 'xtalyx monochromator --fprime-s' '--fprime-source'
check 'xtalyx cr'                  'crystals'
check 'xtalyx -'                   '--help --version -L -a -b -d -r -x'
check 'xtalyx help cu'             'curve'
check 'xtalyx curve '              'dispersion mirror optics rocking transmission'
check 'xtalyx curve rocking --pl'  '--plot --plot-font --plot-size'
check 'xtalyx curve --'            '--crystals --data --help --version'
check 'xtalyx bragg --cr'          '--crystal --crystals'
check 'xtalyx list --two'          '--two-theta-max'
check 'xtalyx bragg --crystal Ge'  'Ge'
check 'xtalyx curve dispersion --element G'  'Ga Gd Ge'
check 'xtalyx bragg --crystal sil' 'silica silicon silicon-carbide'
check 'xtalyx bragg --line Cu-Kalfa'       'Cu-Kalfa Cu-Kalfa1 Cu-Kalfa2'
check 'xtalyx bragg --line Cu-Kalfa1,Mo-Ka' 'Cu-Kalfa1,Mo-Kalfa Cu-Kalfa1,Mo-Kalfa1 Cu-Kalfa1,Mo-Kalfa2'
check 'xtalyx list --format j'     'json'
check 'xtalyx optics --material kap' 'kapton'
check 'xtalyx curve mirror --material fused' 'fused-quartz fused-silica'
check 'xtalyx optics --material H2'  'H2O'
check 'xtalyx filter Be:1mm kap'     'kapton:'
check 'xtalyx filter Al'             'Al2O3: Al:'
check 'xtalyx curve transmission ka' 'kapton:'
check 'xtalyx filter Al : 25'        ''
check 'xtalyx curve mirror --scan '  'angle energy'
check 'xtalyx curve optics --draw l' 'lengths'
check 'xtalyx reflect --fprime-source k' 'kissel'
check 'xtalyx curve dispersion --fprime-source cl,ch' 'cl,chantler'
check 'xtalyx bragg --system tr'   'triclinic trigonal'
check 'xtalyx reflect --cif '      'Q.CIF si.cif sub'
check 'xtalyx reflect --mosaic-shape l' 'lorentzian'
check 'xtalyx curve rocking --strain-profile n' 'notes.txt'
check 'xtalyx reflect --bend'      '--bend-radius'
check 'xtalyx bragg 1'             ''
check 'xtalyx -b '                 ''
exit $failed
