#!/usr/bin/env python3
"""Writes a JAM message base for timing POLL: NAME.jhr, NAME.jdt and NAME.jdx
with SIZE bytes of message text in all, messages of about 2 KiB by 10,000
writers, one message in twenty holding a datastring of PD001, the lines
ended by CR as FidoNet keeps them.

Usage: genjam.py NAME SIZE [--writers N] [--seed N]
"""
import random
import struct
import sys

# The same words and sizes as the message bases POLL is timed on elsewhere.
from genpoll import WORDS, size_of


def subfield(kind, data):
    return struct.pack("<HHI", kind, 0, len(data)) + data


def main():
    args = sys.argv[1:]
    name, size = args[0], size_of(args[1])
    writers = int(args[args.index("--writers") + 1]) if "--writers" in args else 10000
    seed = int(args[args.index("--seed") + 1]) if "--seed" in args else 1
    rng = random.Random(seed)
    lines = [" ".join(rng.choice(WORDS) for _ in range(rng.randint(6, 14))).encode() + b"\r"
             for _ in range(4096)]
    jhr = open(name + ".jhr", "wb")
    jdt = open(name + ".jdt", "wb")
    jdx = open(name + ".jdx", "wb")
    jhr.write(b"JAM\0" + struct.pack("<5I", 0, 0, 0, 0, 1) + bytes(1000))
    written = 1024  # where the next header goes in NAME.jhr
    text_at = number = 0
    date = 1700000000
    while text_at < size:
        number += 1
        date += rng.randint(1, 600)
        writer = rng.randrange(writers)
        text = b"\x01MSGID: 2:250/%d %08x\r" % (writer, number)
        text += b"".join(rng.choice(lines) for _ in range(28))
        if number % 20 == 0:
            answers = "".join(rng.choice("AB") for _ in range(16))
            text += b"My answers:\r... PD001:" + answers.encode() + b"\r"
        text += b"--- genjam\r * Origin: The bench (2:250/%d)\rSEEN-BY: 250/1 2 3\r" % writer
        text = text[:max(1, size - text_at)]
        fields = (subfield(0, b"2:250/%d" % writer) + subfield(2, b"Writer %d" % writer) +
                  subfield(3, b"All") + subfield(6, b"Poll"))
        header = b"JAM\0" + struct.pack("<HHI", 1, 0, len(fields))
        header += struct.pack("<6I", 0, 0, 0, 0, 0, 0)
        header += struct.pack("<10I", date, date, date, number, 0, 0, text_at, len(text), 0, 0)
        jdx.write(struct.pack("<II", 0, written))
        jhr.write(header + fields)
        jdt.write(text)
        written += len(header) + len(fields)
        text_at += len(text)
    for f in (jhr, jdt, jdx):
        f.close()


if __name__ == "__main__":
    main()
