#!/usr/bin/env bash
# A full disk under each mode's output. A small tmpfs holds the file a run
# writes (MAKE's datastring file, READ's report, the file EDIT saves, POLL's
# results), filled up to the last byte or to 8 KiB, less than the new file
# takes. Every run must end with status 1 and a message, and leave the old
# file as it was, byte for byte, with nothing beside it; MAKE and EDIT must
# show the datastring that could not be saved.
#
# Usage: full-disk.sh <polldeck binary>   (FAULTS_TMP: a scratch folder)
# Needs the right to mount (root); says so and skips otherwise.
set -u
bin=$1
tmp=${FAULTS_TMP:-$(mktemp -d)}
disk=$tmp/disk
mkdir -p "$disk" "$tmp/q"
if ! mount -t tmpfs -o size=64k tmpfs "$disk" 2>"$tmp/mount.err"; then
  echo "skip full-disk: cannot mount a tmpfs here ($(head -n1 "$tmp/mount.err"))"
  exit 0
fi
trap 'umount "$disk"' EXIT

# A questionnaire of 120 questions with long texts: its report is about
# 22 KiB, more than the disk has left.
questions=120
{
  printf '/001/%03d/%04d@\r\n' "$questions" $((questions * 3))
  for q in $(seq 1 "$questions"); do
    printf 'Question %d: how often do you read the newsletter of the club, and do you keep it?\r\n' "$q"
    printf 'Every week, from the first line to the last, and I keep every issue of it\r\n'
    printf 'Now and then, when a friend tells me there is something in it for me\r\n@\r\n'
  done
} >"$tmp/q/PD001.cfg"
answers() { head -c "$questions" </dev/zero | tr '\0' "$1"; }
printf 'Hi all,\r\n... PD001:%s\r\n' "$(answers A)" >"$tmp/msg-a.txt"
printf 'Hi all,\r\n... PD001:%s\r\n' "$(answers B)" >"$tmp/msg-b.txt"
keys() { for _ in $(seq 1 "$questions"); do echo "$1"; done; }
# A message of 20 KiB around its datastring, which EDIT keeps.
{
  for n in $(seq 1 250); do printf 'Line %03d of a long letter to the club, kept as it is.\r\n' "$n"; done
  printf -- '-- \r\nHanna\r\n... PD001:%s\r\n' "$(answers A)"
} >"$tmp/letter.txt"

failures=0
check() {  # name, condition
  if eval "$2"; then
    echo "ok $1"
  else
    echo "FAIL $1: $2"
    failures=$((failures + 1))
  fi
}

# Empties the disk and puts the old file (the output of a first run, which
# reads the caller's standard input) on it.
prepare() {  # file name, then the first run's arguments
  local name=$1
  shift
  rm -rf "${disk:?}"/*
  "$@" >/dev/null 2>&1
  cp "$disk/$name" "$tmp/old"
}

# Fills the disk, leaving room bytes.
fill() {
  dd if=/dev/zero of="$disk/fill" bs=1k 2>/dev/null
  [ "$1" -gt 0 ] && truncate -s "-$1" "$disk/fill"
}

# Checks a run on the full disk: status 1, a message, the old file unchanged
# and nothing but it and the filling on the disk.
judge() {  # case name, file name, expected text in the message or ""
  local what=$1 name=$2 said=$3
  check "$what: status 1" '[ "$status" = 1 ]'
  check "$what: a message" '[ -s "$tmp/err" ]'
  [ -n "$said" ] && check "$what: says $said" 'grep -qF -- "$said" "$tmp/err"'
  check "$what: the old file keeps every byte" 'cmp -s "$tmp/old" "$disk/$name"'
  check "$what: nothing beside it" '[ "$(ls -A "$disk" | sort | tr "\n" " ")" = "fill $name " ]'
}

# MAKE's file is small enough for any room a tmpfs leaves, so only a disk
# without any room at all makes it fail.
new_datastring="... PD001:$(answers B)"
keys 0 | prepare made.txt "$bin" MAKE "$tmp/q/PD001.cfg" "$disk/made.txt"
fill 0
keys 1 | "$bin" MAKE "$tmp/q/PD001.cfg" "$disk/made.txt" >/dev/null 2>"$tmp/err"
status=$?
judge "MAKE, no room left" made.txt "$new_datastring"

for room in 0 8192; do
  prepare report.txt "$bin" READ "$tmp/q/" "$tmp/msg-a.txt" "$disk/report.txt" NOANSI </dev/null
  fill "$room"
  "$bin" READ "$tmp/q/" "$tmp/msg-b.txt" "$disk/report.txt" NOANSI >/dev/null 2>"$tmp/err" </dev/null
  status=$?
  judge "READ, $room bytes left" report.txt "Can't write to"

  prepare letter.txt cp "$tmp/letter.txt" "$disk/letter.txt"
  fill "$room"
  # The list of questions pauses five times on its way.
  printf '\n\n\n\n\n1\n1\nN\n' | "$bin" EDIT "$tmp/q/" "$disk/letter.txt" >/dev/null 2>"$tmp/err"
  status=$?
  judge "EDIT, $room bytes left" letter.txt "... PD001:B$(answers A | cut -c2-)"

  for style in NOANSI MAIL HTML CSV; do
    prepare results.txt "$bin" POLL "$tmp/q/" "$disk/results.txt" "$style" "$tmp/msg-a.txt" </dev/null
    fill "$room"
    "$bin" POLL "$tmp/q/" "$disk/results.txt" "$style" "$tmp/msg-a.txt" "$tmp/msg-b.txt" \
      >/dev/null 2>"$tmp/err" </dev/null
    status=$?
    judge "POLL $style, $room bytes left" results.txt "Can't write to"
  done
done

# Onto a new file on a full disk MAKE writes as the answers come, and still
# shows every answer when the disk takes none of them.
rm -rf "${disk:?}"/*
fill 0
keys 1 | "$bin" MAKE "$tmp/q/PD001.cfg" "$disk/new.txt" >/dev/null 2>"$tmp/err"
status=$?
check "MAKE onto a new file: status 1" '[ "$status" = 1 ]'
check "MAKE onto a new file: shows the datastring" 'grep -qF -- "$new_datastring" "$tmp/err"'

[ "$failures" = 0 ]
