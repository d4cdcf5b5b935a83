#!/usr/bin/env bash
# The files that the page's and the npm package's tests read as files, made as
# the program's own tests make them: message bases by FidoNet's own tools
# (tests/crashmail.sh), a QWK packet by tests/genqwk.py, and compressed files
# by gzip, bzip2, xz and zstd themselves.
# Usage: make-files.sh FOLDER (an empty one); exits 77 when a tool is missing.
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
for tool in crashwrite crashmail python3 gzip bzip2 xz zstd; do
  command -v "$tool" >/dev/null || { echo "make-files.sh: $tool is not installed" >&2; exit 77; }
done
scratch=$(realpath "$1")
cd "$scratch"
fail() {
  echo "make-files.sh: $*" >&2
  exit 1
}
# shellcheck source=../../tests/crashmail.sh
. "$repo/tests/crashmail.sh"

# A JAM area where one writer changes their mind and another's older draft
# comes later; FidoNet's CR-only lines, a vote after a line of text among them.
post "Ann Lee" 2:250/7 POLLS "02 Dec 26  10:00:00" "First go\r$(vote AB)"
post "Bob Roe" 2:250/8 POLLS "10 Dec 26  10:00:00" "$(vote CA)"
post "Bob Roe" 2:250/8 POLLS "05 Dec 26  10:00:00" "An older draft\r$(vote BA)"
post "ANN LEE" 2:250/7 POLLS "12 Dec 26  10:00:00" "Changed my mind\r$(vote BC)"
post "Eve Gray" 2:250/11 POLLS "06 Dec 26  10:00:00" "Here is mine:\r$(vote AC)\rSee you"
# A *.MSG area, one stored message a file.
post "Gil Hay" 2:250/12 CHAT "01 Dec 26  10:00:00" "$(vote AA)"
post "Hal Ivy" 2:250/13 CHAT "02 Dec 26  10:00:00" "$(vote BB)"
post "Gil Hay" 2:250/12 CHAT "09 Dec 26  10:00:00" "$(vote DD)"
[ -f msg/POLLS.jhr ] && [ -f msg/CHAT/3.msg ] || fail "crashmail made no areas: $(ls msg)"

# The JAM base with its text file cut short, which is read as far as it goes.
mkdir cut
cp msg/POLLS.jhr msg/POLLS.jdx cut/
head -c 150 msg/POLLS.jdt >cut/POLLS.jdt

# A QWK packet, which is a zip archive.
python3 "$repo/tests/genqwk.py" qwk MYBBS.QWK "ANN|12-01-26|10:00|7|Hello\n$(vote AA)" \
  "BOB|12-02-26|09:30|0|$(vote BB)"

# A mailbox and a plain message in each compression, a packet gzip'd, and a
# gzip'd mailbox cut short.
mkdir packed
for tool in gzip:gz bzip2:bz2 xz:xz zstd:zst; do
  "${tool%%:*}" -c "$repo/tests/mail/mailbox.mbox" >"packed/mailbox.mbox.${tool#*:}"
  "${tool%%:*}" -c "$repo/examples/echo-area.txt" >"packed/echo-area.txt.${tool#*:}"
done
gzip -c packets/02.pkt >packed/02.pkt.gz
head -c 200 packed/mailbox.mbox.gz >packed/cut.mbox.gz
