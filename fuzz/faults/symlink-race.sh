#!/usr/bin/env bash
# Races a symbolic link against EDIT and POLL, as another user on the machine
# would: while EDIT edits a 1 MB file in a folder that user owns, they swap the
# file for a link to a file of ours and back, over and over; while POLL writes
# its results into a shared sticky folder (as /tmp is), they plant a link to
# that file at the results' name and take it away again. However the runs and
# the swaps meet, the protected file must never be written.
#
# Run as root, the other user is nobody, and both races run; run as anyone
# else, the other user is oneself, whose own links POLL rightly follows, so
# only EDIT's race runs.
#
# Usage: fuzz/faults/symlink-race.sh <polldeck binary>   (SYMLINK_RACE_RUNS: runs of each, 300)
set -uo pipefail
bin=$1
tmp=${FAULTS_TMP:-$(mktemp -d)}
runs=${SYMLINK_RACE_RUNS:-300}
if [ "$(id -u)" = 0 ]; then other=65534; else other=$(id -u); fi

mkdir -p "$tmp/q" "$tmp/protected"
printf '/042/002/0006@\r\nWhat is your age?\r\nUnder 20\r\n20 or over\r\n@\r\nDo you smoke?\r\nYes\r\nNo\r\n@\r\n' \
  >"$tmp/q/PD042.cfg"
chmod 755 "$tmp" "$tmp/q"
chmod 644 "$tmp/q/PD042.cfg"
secret=$tmp/protected/secret.txt
printf 'our own file, which only we may change\n' >"$secret"
chmod 600 "$secret"
before=$(stat -c '%i %s %Y %a %u' "$secret")

# The other user's loop, in Python for speed: "swap" puts a link at the name
# and then the file back over it; "plant" makes a link at the name and
# removes it again.
cat >"$tmp/attack.py" <<'EOF'
import os, sys
mode, folder, name, target, uid = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
if os.getuid() == 0 and uid != 0:
    os.setgid(uid)
    os.setuid(uid)
os.chdir(folder)
while True:
    try:
        if mode == "swap":
            os.rename(name, "aside")
            os.symlink(target, name)
            os.rename("aside", name)
        else:
            os.symlink(target, name)
            os.unlink(name)
    except OSError:
        pass
EOF

attacker=
stop_attacker() {
  [ -n "$attacker" ] && kill "$attacker" 2>/dev/null && wait "$attacker" 2>/dev/null
  attacker=
}
trap stop_attacker EXIT

# One line per run: ok, or FAIL when the protected file was written.
check() {
  local what=$1 n=$2 status=$3
  if [ "$(stat -c '%i %s %Y %a %u' "$secret")" != "$before" ] ||
     ! grep -qx 'our own file, which only we may change' "$secret"; then
    echo "FAIL $what $n: the protected file was written (status $status): $before, now $(stat -c '%i %s %Y %a %u' "$secret") $(head -c 200 "$secret" | tr '\r\n' '  ')"
    printf 'our own file, which only we may change\n' >"$secret"
    before=$(stat -c '%i %s %Y %a %u' "$secret")
  elif [ "$status" = 124 ]; then
    echo "FAIL $what $n: the run did not end"
  else
    echo "ok $what $n (status $status)"
  fi
}

# EDIT of a 1 MB file with its datastring at the end, in the other user's folder.
mkdir -p "$tmp/edit"
awk 'BEGIN { for (i = 0; i < 20000; i++) printf "Line %d of a long letter, said plainly.\n", i;
             print "... PD042:AB" }' >"$tmp/edit/s.txt"
chown -R "$other" "$tmp/edit"
python3 "$tmp/attack.py" swap "$tmp/edit" s.txt "$secret" "$other" &
attacker=$!
for n in $(seq 1 "$runs"); do
  printf '1\n1\nN\n' | timeout 20 "$bin" EDIT "$tmp/q/" "$tmp/edit/s.txt" >/dev/null 2>&1
  check edit "$n" $?
done
stop_attacker

if [ "$other" = "$(id -u)" ]; then
  echo "POLL's race needs root, to be another user's link: not run"
  exit 0
fi

# POLL's results in a shared sticky folder, where the other user plants links.
printf 'Hello all,\r\n... PD042:AB\r\n' >"$tmp/msg.txt"
mkdir -p "$tmp/shared"
chmod 1777 "$tmp/shared"
python3 "$tmp/attack.py" plant "$tmp/shared" results.txt "$secret" "$other" &
attacker=$!
for n in $(seq 1 "$runs"); do
  rm -f "$tmp/shared/results.txt"
  timeout 20 "$bin" POLL "$tmp/q/" "$tmp/shared/results.txt" NOANSI "$tmp/msg.txt" >/dev/null 2>&1
  check poll "$n" $?
done
stop_attacker
