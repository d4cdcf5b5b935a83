#!/usr/bin/env python3
"""Writes a QWK mail packet or a REP reply packet, zipped with zipfile, from
a list of messages, in the layout QWK readers use: 128-byte blocks, the
first the packet's own, then each message's header block and its text, whose
lines end in 0xE3.

Usage: genqwk.py qwk|rep OUT.zip MESSAGE...
Each MESSAGE is FROM|MM-DD-YY|HH:MM|CONFERENCE|TEXT, "\\n" in TEXT ending a
line. A QWK packet names conference 0 "Main" and 7 "Polls" in CONTROL.DAT;
a REP packet holds MYBBS.MSG only.
"""
import struct
import sys
import zipfile

CONTROL = ("My BBS\r\nTown\r\n555-0100\r\nThe Sysop\r\n1,MYBBS\r\n12-20-2026,11:30:00\r\n"
           "A READER\r\n\r\n0\r\n0\r\n1\r\n0\r\nMain\r\n7\r\nPolls\r\n")


def field(text, size):
    return text.encode("latin-1")[:size].ljust(size)


def message(number, writer, date, time, conference, text):
    body = text.replace("\\n", "\n").replace("\n", "\xe3").encode("latin-1")
    body += b" " * (-len(body) % 128)
    header = (b" " + field(str(number), 7) + field(date, 8) + field(time, 5) +
              field("ALL", 25) + field(writer, 25) + field("Poll", 25) + field("", 12) +
              field("", 8) + field(str(len(body) // 128 + 1), 6) + b"\xe1" +
              struct.pack("<HH", conference, number) + b" ")
    assert len(header) == 128
    return header + body


def main():
    kind, out, specs = sys.argv[1], sys.argv[2], sys.argv[3:]
    data = field("Produced by genqwk.py", 128)
    for number, spec in enumerate(specs, 1):
        writer, date, time, conference, text = spec.split("|", 4)
        data += message(number, writer, date, time, int(conference), text)
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as packet:
        if kind == "qwk":
            packet.writestr("CONTROL.DAT", CONTROL)
            packet.writestr("MESSAGES.DAT", data)
        else:
            packet.writestr("MYBBS.MSG", data)


if __name__ == "__main__":
    main()
