#!/usr/bin/env bash
# POLL and READ over message bases made by FidoNet's own tools: crashwrite
# writes each message into a packet, crashmail tosses it into a JAM area
# (POLLS) or a *.MSG area (CHAT), and crashmaint deletes the oldest message of
# the JAM area; QWK and REP packets come from genqwk.py. The tallies are
# checked against the votes known from what was posted.
# Usage: bases_test.sh <polldeck> <questionnaire folder>
set -u
polldeck=$(realpath "$1")
cfgs=$(realpath "$2")/
here="$(cd "$(dirname "$0")" && pwd)"
for tool in crashwrite crashmail crashmaint python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# expect WHAT GOT WANTED
expect() { [ "$2" = "$3" ] || fail "$1: got [$2], wanted [$3]"; }

scratch=$(mktemp -d)
[ -n "${KEEP_SCRATCH:-}" ] && echo "scratch: $scratch" || trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
# shellcheck source=crashmail.sh
. "$here/crashmail.sh"

# The votes for each answer of PD001's first question in POLL's CSV results.
question1() {
  python3 -c 'import csv, sys
rows = [r for r in csv.DictReader(open(sys.argv[1], newline="")) if r["question"] == "1"]
print(" ".join(r["votes"] for r in rows))' "$1"
}
# poll WANTED PATH...: POLL over the paths gives WANTED for the first question.
poll() {
  local wanted=$1
  shift
  rm -f poll.csv
  "$polldeck" POLL "$cfgs" poll.csv CSV "$@" 2>poll.err || fail "POLL $*: $(cat poll.err)"
  expect "POLL $*" "$(question1 poll.csv)" "$wanted"
}
# read_as WANTED PATH: READ on PATH reports what READ on a message holding
# just the datastring WANTED does.
read_as() {
  printf '%s\r\n' "$1" >alone.txt
  "$polldeck" READ "$cfgs" alone.txt wanted.txt NOANSI >/dev/null 2>&1
  rm -f got.txt
  "$polldeck" READ "$cfgs" "$2" got.txt NOANSI >/dev/null 2>read.err || fail "READ $2: $(cat read.err)"
  cmp -s wanted.txt got.txt || fail "READ $2 does not report $1"
}

# The JAM area. Cy's is the oldest message and is deleted later; Bob's older
# message comes after his newer one; ANN LEE at 2:250/7 is Ann Lee there; an
# Ann Lee at another address is another writer; Dee posts no datastring.
post "Cy Dee" 2:250/9 POLLS "01 Dec 26  10:00:00" "Cy's view\r$(vote DA)"
post "Ann Lee" 2:250/7 POLLS "02 Dec 26  10:00:00" "First go\r$(vote AB)"
post "Bob Roe" 2:250/8 POLLS "10 Dec 26  10:00:00" "$(vote CA)"
post "Bob Roe" 2:250/8 POLLS "05 Dec 26  10:00:00" "An older draft\r$(vote BA)"
post "ANN LEE" 2:250/7 POLLS "12 Dec 26  10:00:00" "Changed my mind\r$(vote BC)"
post "Ann Lee" 2:250/70 POLLS "03 Dec 26  10:00:00" "$(vote AD)"
post "Dee Fox" 2:250/10 POLLS "04 Dec 26  10:00:00" "No vote from me"
post "Eve Gray" 2:250/11 POLLS "06 Dec 26  10:00:00" "Here is mine:\r$(vote AC)\rSee you"
# The *.MSG area: Gil changes his answers.
post "Gil Hay" 2:250/12 CHAT "01 Dec 26  10:00:00" "$(vote AA)"
post "Hal Ivy" 2:250/13 CHAT "02 Dec 26  10:00:00" "$(vote BB)"
post "Gil Hay" 2:250/12 CHAT "09 Dec 26  10:00:00" "$(vote DD)"

[ -f msg/POLLS.jhr ] && [ -f msg/POLLS.jdt ] || fail "crashmail made no JAM area: $(ls msg)"
[ -f msg/CHAT/3.msg ] || fail "crashmail made no *.MSG area: $(ls msg/CHAT)"

# Before the deletion Cy counts; the base is named by its name or any file.
poll "2 1 1 1 0 0" msg/POLLS
grep -q "one per writer" <("$polldeck" POLL "$cfgs" - NOANSI msg/POLLS 2>/dev/null) ||
  fail "POLL's results do not say that votes were counted by writer"
prefs "KEEPNUM $((8 - 1))" >crashmail.prefs
crashmaint SETTINGS "$scratch/crashmail.prefs" MAINT >/dev/null || fail "crashmaint"
for name in msg/POLLS msg/POLLS.jhr msg/POLLS.jdt msg/POLLS.jdx; do
  poll "2 1 1 0 0 0" "$name"
done
poll "0 1 0 1 0 0" msg/CHAT
poll "2 2 1 1 0 0" msg/POLLS msg/CHAT
read_as "$(vote AC)" msg/POLLS.jhr
read_as "$(vote DD)" msg/CHAT
# EDIT writes into the file it reads, which a base is not.
"$polldeck" EDIT "$cfgs" msg/POLLS.jhr </dev/null >edit.out 2>&1 && fail "EDIT took a JAM base"
grep -q "message base" edit.out || fail "EDIT on a JAM base says: $(cat edit.out)"

# The packets as crashwrite wrote them: every message counts, Cy's too; one
# by one, and in a zip bundle.
poll "2 2 1 2 0 0" packets/*.pkt
python3 -c 'import sys, zipfile
with zipfile.ZipFile("bundle.zip", "w", zipfile.ZIP_DEFLATED) as z:
    for p in sys.argv[1:]: z.write(p)' packets/*.pkt
poll "2 2 1 2 0 0" bundle.zip
read_as "$(vote DD)" packets/11.pkt

# QWK and REP packets; ann is ANN, whose later message counts.
python3 "$here/genqwk.py" qwk MYBBS.QWK \
  "ANN|12-01-26|10:00|7|Hello\n$(vote AA)" "BOB|12-02-26|09:30|0|$(vote BB)" \
  "ann|12-05-26|08:00|7|Better:\n$(vote CC)\nBye" "CY|12-06-26|10:00|7|No vote"
poll "0 1 1 0 0 0" MYBBS.QWK
read_as "$(vote CC)" MYBBS.QWK
python3 "$here/genqwk.py" rep MYBBS.REP "ANN|12-07-26|10:00|7|$(vote DD)"
poll "0 1 0 1 0 0" MYBBS.QWK MYBBS.REP

# A damaged base is read as far as it can be, and said so once.
mkdir cut
cp msg/POLLS.jhr cut/POLLS.jhr
head -c 150 msg/POLLS.jdt >cut/POLLS.jdt
"$polldeck" POLL "$cfgs" cut.csv CSV cut/POLLS 2>cut.err >/dev/null
[ "$(grep -c "skipped" cut.err)" = 1 ] || fail "a cut JAM base: $(cat cut.err)"

[ $failures -eq 0 ] && echo "message bases: all passed"
exit $((failures > 0))
