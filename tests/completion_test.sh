#!/usr/bin/env bash
# The bash completion for polldeck: it registers itself, and each place of the
# command line completes to what the mode takes there, in a folder of our own.
# Usage: completion_test.sh <completion script>
set -u
source "$1" || exit 1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

registered=$(complete -p polldeck 2>&1)
[[ $registered == "complete -F _polldeck polldeck" ]] || fail "registration: $registered"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir quest quest/old
touch PD001.cfg PD002.CFG notes.txt message.txt quest/PD001.cfg

# completes EXPECTED WORD...: the command line WORD... (the last one is the
# word being completed) offers exactly EXPECTED, a sorted list.
completes() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _polldeck
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' ')
  [[ $got == "$expected" ]] || fail "'$*': expected '$expected', got '$got'"
}

completes "EDIT MAKE POLL READ" polldeck ""
completes "READ" polldeck re
completes "MAKE" polldeck M
completes "--help --version" polldeck --
completes "POLL" polldeck po
completes "quest" polldeck POLL q
completes "CSV" polldeck poll quest/ out.txt c
completes "HTML" polldeck POLL quest/ out.txt H
completes "message.txt" polldeck POLL quest/ out.txt NOANSI m
completes "message.txt" polldeck POLL quest/ out.txt NOANSI notes.txt m
completes "" polldeck x
completes "PD001.cfg PD002.CFG quest" polldeck MAKE ""
completes "PD001.cfg PD002.CFG quest" polldeck make ""
completes "quest/PD001.cfg quest/old" polldeck MAKE quest/
completes "notes.txt" polldeck MAKE PD001.cfg n
completes "quest" polldeck READ ""
completes "quest/old" polldeck Edit quest/
completes "message.txt" polldeck READ quest/ m
completes "PD001.cfg PD002.CFG" polldeck READ quest/ message.txt P
completes "ANSI MAIL NOANSI" polldeck READ quest/ message.txt out.txt ""
completes "MAIL" polldeck read quest/ message.txt out.txt m
completes "NOANSI" polldeck READ quest/ message.txt out.txt No
completes "" polldeck READ quest/ message.txt out.txt ANSI ""
completes "message.txt" polldeck EDIT quest/ me
completes "" polldeck EDIT quest/ message.txt ""
completes "" polldeck MAKE PD001.cfg out.txt ""
completes "" polldeck WRITE ""

((failures == 0)) || exit 1
echo "completion: all cases pass"
