#!/usr/bin/env bash
# complete.sh SCRIPT WORD...: runs the bash completion function of kestrix-cli as bash would
# for the command line "WORD..." with the cursor at the end of the last word, and prints the
# candidates, one per line, sorted.
set -u
script=$1
shift
[ -f /usr/share/bash-completion/bash_completion ] && . /usr/share/bash-completion/bash_completion
. "$script"
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
COMPREPLY=()
_kestrix_cli kestrix-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}" | sort
