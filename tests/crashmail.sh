# Message bases made by FidoNet's own tools, for the tests: crashwrite writes
# each message into a packet and crashmail tosses it into a JAM area (POLLS)
# or a *.MSG area (CHAT). Sourced in an empty scratch folder, named $scratch,
# by a script that defines fail WHAT.
mkdir in out pkt tmp msg packets
prefs() {
  cat <<PREFS
SYSOP "Sysop"
LOGFILE "$scratch/crashmail.log"
DUPEFILE "$scratch/dupes" 200
DUPEMODE IGNORE
DEFAULTZONE 2
INBOUND "$scratch/in"
OUTBOUND "$scratch/out"
TEMPDIR "$scratch/tmp"
CREATEPKTDIR "$scratch/tmp"
PACKETDIR "$scratch/out"
AKA 2:250/1
DOMAIN "FidoNet"
NETMAIL "NETMAIL" 2:250/1 MSG "$scratch/msg/NETMAIL"
AREA "BAD" 2:250/1 MSG "$scratch/msg/BAD"
AREA "POLLS" 2:250/1 JAM "$scratch/msg/POLLS"
$1
AREA "CHAT" 2:250/1 MSG "$scratch/msg/CHAT"
PREFS
}
prefs "" >crashmail.prefs

# A datastring of PD001 whose first two answers are the letters given.
vote() { echo "... PD001:${1}AAAAAAAAAAAAAA"; }

# post FROM ADDRESS AREA DATE TEXT: writes the message with crashwrite, dates
# it DATE in its packet (crashwrite dates it now) and tosses it with crashmail.
# Every packet is kept in packets/.
posted=0
post() {
  printf '%b\r\n' "$5" >text.txt
  crashwrite DIR "$scratch/pkt" FROMNAME "$1" FROMADDR "$2" TOADDR 2:250/1 SUBJECT Poll \
    AREA "$3" ORIGIN "The poll board" TEXT text.txt >/dev/null || fail "crashwrite $1"
  # The packed message's date field lies after the packet's header (58 bytes)
  # and the message's own (14).
  python3 -c 'import sys; p = open(sys.argv[2], "r+b"); p.seek(72); p.write(sys.argv[1].encode().ljust(20, b"\0"))' \
    "$4" pkt/*.pkt
  posted=$((posted + 1))
  cp pkt/*.pkt "packets/$(printf %02d $posted).pkt"
  crashmail SETTINGS "$scratch/crashmail.prefs" TOSSDIR "$scratch/pkt" NOSECURITY >/dev/null ||
    fail "crashmail tossing $1"
  [ -z "$(ls pkt)" ] || fail "crashmail left $(ls pkt) untossed"
}

