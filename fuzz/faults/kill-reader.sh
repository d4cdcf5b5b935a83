#!/usr/bin/env bash
# Readers killed at random points: POLL over a mailbox, over a Maildir and
# (half as many runs) over a gzip'd mailbox with four readers, and READ over a
# large mailbox without a datastring, which its readers read side by side. A reader is killed (SIGKILL, SIGTERM or a crash's
# SIGSEGV) at a random moment of the run; and (a few runs) while POLL waits
# for more of its standard input, a pipe whose writer stalls after part of a
# mailbox, plain or gzip'd. The run must end within a second
# of that with status 1 and a message naming the file, leave no reader behind
# and write no results.
#
# Usage: kill-reader.sh POLLDECK [runs per case]   (FAULTS_SEED sets the seed)
set -uo pipefail
. "$(dirname "$0")/lib.bash"
bin=$(realpath "$1")
runs=${2:-50}
tmp=${FAULTS_TMP:-$(mktemp -d)}
RANDOM=${FAULTS_SEED:-$$}
echo "seed ${FAULTS_SEED:-$$}"
genmail=$(dirname "$0")/../../bench/genmail.py
questionnaires_in "$tmp"
python3 "$genmail" "$tmp/box.mbox" 120M >/dev/null
python3 "$genmail" "$tmp/quiet.mbox" 120M --no-datastring >/dev/null
# The same kind of mail as a Maildir: one message a file.
python3 - "$tmp/box.mbox" "$tmp/maildir" <<'PY'
import os, sys
box, folder = sys.argv[1], sys.argv[2]
for sub in ("cur", "new", "tmp"):
    os.makedirs(os.path.join(folder, sub))
text = open(box, "rb").read()
for i, message in enumerate(text.split(b"\nFrom ")[:12000]):
    if i:
        message = b"From " + message
    with open(os.path.join(folder, "cur", "%06d.pd:2,S" % i), "wb") as f:
        f.write(message.split(b"\n", 1)[1])
PY

signals=(KILL TERM SEGV)

# What became of a run whose reader was killed: "ok", or what went wrong.
# verdict_of <the start of the path the message names> <the readers...>
verdict_of() {
  local named=$1 left
  shift
  left=$(still_there "$@")
  if [ "$ended_status" = hang ]; then
    echo "FAIL still running 1 s after the kill"
  elif [ "$ended_status" != 1 ]; then
    echo "FAIL status $ended_status"
  elif ! grep -qF "\"$named" "$tmp/err"; then
    echo "FAIL no message naming \"$named\""
  elif [ -n "$left" ]; then
    echo "FAIL readers left behind: $left"
  elif [ -s "$tmp/out.txt" ] && grep -q "PD" "$tmp/out.txt"; then
    echo "FAIL results written"
  else
    echo ok
  fi
}

# tell <verdict> <the run, when ok> <the run, when not>: its line, and then
# what it said when it failed.
tell() {
  if [ "$1" = ok ]; then
    echo "ok $2"
  else
    echo "$1 ($3)"
    sed 's/^/  /' "$tmp/err" | head -n 5
  fi
}
# kill_case <what> <the start of the path the message names> <the command line's words...>
kill_case() {
  local what=$1 named=$2
  shift 2
  # A run left alone, for how long one takes.
  local started
  started=$(now_ms)
  rm -f "$tmp/out.txt"
  POLLDECK_THREADS=4 "$bin" "$@" >/dev/null 2>"$tmp/clean.err"
  local clean_status=$?
  cp "$tmp/out.txt" "$tmp/clean.out" 2>/dev/null || : >"$tmp/clean.out"
  local whole=$(($(now_ms) - started))
  [ "$whole" -ge 20 ] || whole=20
  local run
  for ((run = 1; run <= runs; run++)); do
    rm -f "$tmp/out.txt"
    POLLDECK_THREADS=4 "$bin" "$@" >/dev/null 2>"$tmp/err" &
    local pid=$!
    local delay=$((5 + RANDOM % (whole * 9 / 10)))
    sleep "$(printf '0.%03d' "$delay")"
    local readers signal=${signals[RANDOM % 3]} victim=
    readers=($(children_of "$pid"))
    [ ${#readers[@]} -gt 0 ] && victim=${readers[RANDOM % ${#readers[@]}]}
    # A reader that has ended as asked, not yet waited for, is no kill.
    [ -n "$victim" ] && [ "$(cut -d' ' -f3 "/proc/$victim/stat" 2>/dev/null)" = Z ] && victim=
    if [ -z "$victim" ] || ! kill -"$signal" "$victim" 2>/dev/null; then
      # The run may have ended already, or not yet started a reader.
      wait "$pid"
      local status=$?
      if [ "$status" = "$clean_status" ]; then
        echo "ok $what run $run: no reader at ${delay} ms"
      else
        echo "FAIL $what run $run: status $status without a kill, $clean_status left alone"
      fi
      continue
    fi
    wait_at_most "$pid" 1000 "${readers[@]}"
    # It may have ended as asked between that look and the kill: the run
    # then ends as one left alone does, output and words alike.
    if [ "$ended_status" = "$clean_status" ] && cmp -s "$tmp/err" "$tmp/clean.err" &&
      { cmp -s "$tmp/out.txt" "$tmp/clean.out" ||
        { [ ! -e "$tmp/out.txt" ] && [ ! -s "$tmp/clean.out" ]; }; }; then
      echo "ok $what run $run: SIG$signal at ${delay} ms came as the reader had ended"
      continue
    fi
    tell "$(verdict_of "$named" "${readers[@]}")" \
      "$what run $run: SIG$signal at ${delay} ms, ended ${ended_after_ms} ms later" \
      "$what run $run: SIG$signal at ${delay} ms of ${whole}"
  done
}

cd "$tmp"
kill_case "POLL over a mailbox" box.mbox POLL q/ out.txt NOANSI box.mbox
kill_case "POLL over a Maildir" maildir/cur/ POLL q/ out.txt NOANSI maildir
kill_case "READ over a mailbox without a datastring" quiet.mbox READ q/ quiet.mbox out.txt NOANSI
# A gzip'd mailbox is unpacked by POLL itself while its readers parse the copy.
gzip -1 -c box.mbox >box.mbox.gz
runs=$((runs / 2))
kill_case "POLL over a gzip'd mailbox" box.mbox.gz POLL q/ out.txt NOANSI box.mbox.gz

# stall_case <what> <file> <bytes>: POLL reads the first bytes of file from a
# pipe whose writer then stalls; once its readers wait, one is killed.
stall_case() {
  local what=$1 file=$2 bytes=$3 run
  rm -f stall.fifo
  mkfifo stall.fifo
  for ((run = 1; run <= 5; run++)); do
    rm -f "$tmp/out.txt"
    (head -c "$bytes" "$file" && exec sleep 60) >stall.fifo &
    local writer=$!
    POLLDECK_THREADS=4 "$bin" POLL q/ out.txt NOANSI - <stall.fifo >/dev/null 2>"$tmp/err" &
    local pid=$!
    local readers=() waited
    for ((waited = 0; waited < 200 && ${#readers[@]} == 0; waited++)); do
      sleep 0.05
      readers=($(children_of "$pid"))
    done
    # What came is parsed by then, and the run waits for more.
    sleep 0.$((3 + RANDOM % 5))
    local signal=${signals[RANDOM % 3]} victim=
    [ ${#readers[@]} -gt 0 ] && victim=${readers[RANDOM % ${#readers[@]}]}
    if [ -z "$victim" ] || ! kill -"$signal" "$victim" 2>/dev/null; then
      echo "FAIL $what run $run: no reader to kill"
      kill -KILL "$pid" "$writer" "${readers[@]}" 2>/dev/null
      wait "$pid" "$writer" 2>/dev/null
      continue
    fi
    wait_at_most "$pid" 1000 "${readers[@]}"
    kill "$writer" 2>/dev/null
    wait "$writer" 2>/dev/null
    tell "$(verdict_of - "${readers[@]}")" \
      "$what run $run: SIG$signal, ended ${ended_after_ms} ms later" "$what run $run: SIG$signal"
  done
  rm -f stall.fifo
}

stall_case "POLL over a stalled pipe" box.mbox $(((9 << 20) + 1234))
stall_case "POLL over a stalled pipe of a gzip'd mailbox" box.mbox.gz $(((5 << 20) + 1234))
