# Bash completion for xtalyx: the commands, their options, the names of the
# crystal library, the materials library and the emission lines, output formats,
# a monochromator's words and files. The
# commands and options are read from the program's own help and the names from
# its own tables, so they always match the program that is being completed.

_xtalyx_names() {
  # The names in columns $3 of a listing's CSV, one a line: a crystal's other
  # names are blank-separated in one column.
  "$1" "$2" --format csv 2> /dev/null | sed 1d | cut -d, -f"$3" | tr ', ' '\n\n'
}

_xtalyx() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local program=${COMP_WORDS[0]/#\~/$HOME}
  COMPREPLY=()

  # The command words typed so far: "bragg", or "curve rocking".
  local command=()
  if ((COMP_CWORD > 1)); then
    command=("${COMP_WORDS[1]}")
    if [[ ${COMP_WORDS[1]} == curve ]] && ((COMP_CWORD > 2)); then
      command+=("${COMP_WORDS[2]}")
    fi
  fi
  if [[ ${command[0]-} == -* ]]; then
    return # the classic dialogue reads its answers from standard input
  fi

  local IFS=$'\n' prefix=
  case $prev in
    --crystal)
      mapfile -t COMPREPLY < <(compgen -W "$(_xtalyx_names "$program" crystals 1,2)" -- "$cur")
      return
      ;;
    --material)
      mapfile -t COMPREPLY < <(compgen -W "$(_xtalyx_names "$program" materials 1,2)" -- "$cur")
      return
      ;;
    --scan)
      mapfile -t COMPREPLY < <(compgen -W $'angle\nenergy' -- "$cur")
      return
      ;;
    --draw)
      mapfile -t COMPREPLY < <(compgen -W $'delta-beta\nlengths' -- "$cur")
      return
      ;;
    --arrangement)
      mapfile -t COMPREPLY < <(compgen -W $'+-\n++' -- "$cur")
      return
      ;;
    --bounces)
      mapfile -t COMPREPLY < <(compgen -W $'2\n4' -- "$cur")
      return
      ;;
    --curve)
      mapfile -t COMPREPLY < <(compgen -W $'rocking\nenergy\nangle\nband' -- "$cur")
      return
      ;;
    --dumond-axis)
      mapfile -t COMPREPLY < <(compgen -W $'energy\nwavelength' -- "$cur")
      return
      ;;
    --second)
      # CRYSTAL:HKL: a crystal of the library up to its colon.
      if [[ $cur != *:* ]]; then
        mapfile -t COMPREPLY < <(compgen -S : -W "$(_xtalyx_names "$program" crystals 1,2)" \
          -- "$cur")
        [[ ${#COMPREPLY[@]} -gt 0 ]] && compopt -o nospace 2> /dev/null
      fi
      return
      ;;
    --fprime-source)
      # curve dispersion takes a comma-separated list: complete its last item.
      [[ $cur == *,* ]] && prefix=${cur%,*},
      mapfile -t COMPREPLY < <(compgen -P "$prefix" -W $'cl\nchantler\nkissel\nhenke' \
        -- "${cur##*,}")
      return
      ;;
    --line)
      # A comma-separated list: complete its last item.
      [[ $cur == *,* ]] && prefix=${cur%,*},
      mapfile -t COMPREPLY < <(compgen -P "$prefix" -W "$(_xtalyx_names "$program" lines 1)" \
        -- "${cur##*,}")
      [[ ${#COMPREPLY[@]} -gt 0 ]] && compopt -o nospace 2> /dev/null
      return
      ;;
    --format)
      mapfile -t COMPREPLY < <(compgen -W $'table\ncsv\njson' -- "$cur")
      return
      ;;
    --element)
      # The elements of the atomic data file, H to Cf.
      local elements=(H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni
        Cu Zn Ga Ge As Se Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce
        Pr Nd Pm Sm Eu Gd Tb Dy Ho Er Tm Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn Fr Ra
        Ac Th Pa U Np Pu Am Cm Bk Cf)
      mapfile -t COMPREPLY < <(compgen -W "$(printf '%s\n' "${elements[@]}")" -- "$cur")
      return
      ;;
    --unique-axis)
      mapfile -t COMPREPLY < <(compgen -W $'b\nc' -- "$cur")
      return
      ;;
    --system)
      mapfile -t COMPREPLY < <(compgen -W \
        $'cubic\ntetragonal\northorhombic\nhexagonal\nmonoclinic\ntrigonal\ntriclinic' -- "$cur")
      return
      ;;
    --data)
      compopt -o filenames 2> /dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --crystals)
      compopt -o filenames 2> /dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    --cif)
      compopt -o filenames 2> /dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.[cC][iI][fF]' -- "$cur")
      return
      ;;
    --plot | --spectrum | --strain-profile)
      compopt -o filenames 2> /dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --mosaic-shape)
      mapfile -t COMPREPLY < <(compgen -W $'gaussian\nlorentzian' -- "$cur")
      return
      ;;
  esac

  # Command words are listed under "Commands:" or "Subcommands:" in the help,
  # options at the start of its lines.
  local commands='/^[A-Za-z]*ommands:$/,/^$/s/^  \([a-z]\{1,\}\) .*/\1/p'
  local options='s/^  \(-[A-Za-z],\)\{0,1\}\(--[a-z-]\{1,\}\).*/\2/p'
  if ((COMP_CWORD == 1)) && [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W $'-b\n-a\n-r\n-x\n-d\n-L\n--help\n--version' -- "$cur")
  elif ((COMP_CWORD == 1)) || { [[ ${command[0]-} == help ]] && ((COMP_CWORD == 2)); }; then
    mapfile -t COMPREPLY < <(compgen -W "$("$program" help 2> /dev/null | sed -n -e "$commands")" \
      -- "$cur")
  elif [[ ${command[0]-} == curve && $cur != -* ]] && ((COMP_CWORD == 2)); then
    mapfile -t COMPREPLY < <(compgen -W \
      "$("$program" curve --help 2> /dev/null | sed -n -e "$commands")" -- "$cur")
  elif [[ ${command[0]-} == filter || "${command[0]-} ${command[1]-}" == 'curve transmission' ]] &&
    [[ $cur != -* && $cur != *:* && $cur != : && $prev != : ]]; then
    # A foil begins with a material of the library: complete it up to its colon (which
    # bash may also take as a word of its own, COMP_WORDBREAKS).
    mapfile -t COMPREPLY < <(compgen -S : -W "$(_xtalyx_names "$program" materials 1,2)" \
      -- "$cur")
    [[ ${#COMPREPLY[@]} -gt 0 ]] && compopt -o nospace 2> /dev/null
  elif [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W \
      "$("$program" "${command[@]}" --help 2> /dev/null | sed -n -e "$options")" -- "$cur")
  fi
}

complete -F _xtalyx xtalyx
