#!/usr/bin/env bash
# Files cut shorter and grown while they are read: a mailbox (POLL with four
# readers, READ reading back from its end with readers), a plain message
# archive (READ and POLL) and a gzip'd mailbox (POLL, which unpacks it while
# its readers parse). At a random moment of the run the file is cut to 1,000
# bytes or to half its size, or has more written to its end. Every run must
# end with status 0 or 1, never with a crash, an abort or a hang; status 1
# with a message ("Can't open" and the file's name where the file was cut
# under it); status 0 with the output a reading of the file as it was before,
# or as it is after, gives byte for byte.
#
# Usage: cut-grow.sh POLLDECK [runs per case]   (FAULTS_SEED sets the seed)
set -uo pipefail
. "$(dirname "$0")/lib.bash"
bin=$(realpath "$1")
runs=${2:-8}
tmp=${FAULTS_TMP:-$(mktemp -d)}
RANDOM=${FAULTS_SEED:-$$}
echo "seed ${FAULTS_SEED:-$$}"
bench=$(realpath "$(dirname "$0")/../../bench")
questionnaires_in "$tmp"
cd "$tmp"
python3 "$bench/genmail.py" box.mbox 100M >/dev/null
python3 "$bench/genmail.py" quiet.mbox 100M --no-datastring >/dev/null
python3 "$bench/genmessage.py" archive.txt 400M >/dev/null
python3 "$bench/genmail.py" packed.mbox 60M >/dev/null
gzip -1 packed.mbox
python3 "$bench/genmail.py" more.mbox 2M >/dev/null
gzip -1 -c more.mbox >more.mbox.gz
[ -s box.mbox ] && [ -s quiet.mbox ] && [ -s archive.txt ] && [ -s packed.mbox.gz ] &&
  [ -s more.mbox.gz ] || { echo "FAIL the files to read could not be made"; exit 1; }

# What a clean reading of file gives: its output file, or its status and
# error console.
clean_output() {
  local file=$1 into=$2
  shift 2
  rm -f out.txt
  cp "$file" work
  POLLDECK_THREADS=4 "$bin" "$@" >/dev/null 2>err.txt
  local status=$?
  if [ -s out.txt ]; then cp out.txt "$into"; else : >"$into"; fi
  echo "status $status" >>"$into"
  cat err.txt >>"$into"
}

# change_case <what> <file> <how: cut or grow> <more bytes to grow by> <the command line...>
# The command line reads the copy "work" and writes out.txt.
change_case() {
  local what=$1 file=$2 how=$3 more=$4
  shift 4
  local size
  size=$(stat -c %s "$file")
  # The outputs allowed: the file as it was, and as each change leaves it.
  clean_output "$file" before.out "$@"
  local outs=(before.out) changes=()
  if [ "$how" = cut ]; then
    changes=(1000 $((size / 2)))
    for cut in "${changes[@]}"; do
      head -c "$cut" "$file" >changed
      clean_output changed "cut-$cut.out" "$@"
      outs+=("cut-$cut.out")
    done
  else
    changes=(grow)
    cat "$file" "$more" >changed
    clean_output changed grown.out "$@"
    outs+=(grown.out)
  fi
  local started whole
  started=$(now_ms)
  clean_output "$file" /dev/null "$@"
  whole=$(($(now_ms) - started))
  [ "$whole" -ge 20 ] || whole=20
  local run
  for ((run = 1; run <= runs; run++)); do
    rm -f out.txt
    cp "$file" work
    local change=${changes[RANDOM % ${#changes[@]}]}
    POLLDECK_THREADS=4 "$bin" "$@" >/dev/null 2>err.txt &
    local pid=$!
    local delay=$((RANDOM % whole))
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    if [ "$change" = grow ]; then cat "$more" >>work; else truncate -s "$change" work; fi
    readers=($(children_of "$pid"))
    wait_at_most "$pid" 10000 "${readers[@]}"
    local verdict=ok result=out.result
    if [ -s out.txt ]; then cp out.txt "$result"; else : >"$result"; fi
    echo "status $ended_status" >>"$result"
    cat err.txt >>"$result"
    if [ "$ended_status" = hang ]; then
      verdict="FAIL still running 10 s after the change"
    elif [ "$ended_status" != 0 ] && [ "$ended_status" != 1 ]; then
      verdict="FAIL status $ended_status"
    elif [ "$ended_status" = 1 ] && [ ! -s err.txt ]; then
      verdict="FAIL status 1 and nothing said"
    fi
    local same=
    for out in "${outs[@]}"; do cmp -s "$out" "$result" && same=$out; done
    if [ "$verdict" = ok ] && [ -z "$same" ]; then
      if [ "$ended_status" = 0 ]; then
        verdict="FAIL status 0 with an output that no reading of the file gives"
      elif ! grep -q "^Can't open \"work\"\.\.\.$" err.txt; then
        verdict="FAIL the message is not \"Can't open\""
      fi
    fi
    if [ "$verdict" = ok ]; then
      echo "ok $what run $run: $change at ${delay} ms, status $ended_status${same:+ as $same}"
    else
      echo "$verdict ($what run $run: $change at ${delay} ms of $whole)"
      sed 's/^/  /' err.txt | head -n 5
    fi
  done
}

change_case "POLL over a mailbox cut" box.mbox cut - POLL q/ out.txt NOANSI work
change_case "READ over a mailbox cut" quiet.mbox cut - READ q/ work out.txt NOANSI
change_case "READ over a plain file cut" archive.txt cut - READ q/ work out.txt NOANSI
change_case "POLL over a plain file cut" archive.txt cut - POLL q/ out.txt NOANSI work
change_case "POLL over a gzip'd mailbox cut" packed.mbox.gz cut - POLL q/ out.txt NOANSI work
change_case "POLL over a mailbox grown" box.mbox grow more.mbox POLL q/ out.txt NOANSI work
change_case "READ over a mailbox grown" quiet.mbox grow more.mbox READ q/ work out.txt NOANSI
change_case "POLL over a gzip'd mailbox grown" packed.mbox.gz grow more.mbox.gz POLL q/ out.txt NOANSI work
