#!/usr/bin/env python3
"""Writes a message base for timing POLL: mail-like text in which 10,000
writers carry their datastrings of three questionnaires (PD001, PD100 and
PD042), 100,000 datastrings in all, quoted ones included, spread over the file.

Usage: genpoll.py FILE SIZE [--strings N] [--writers N] [--seed N]
Also writes PD042.cfg beside FILE, the third questionnaire.
"""
import os
import random
import sys

WORDS = ("the of and to a in is it you that he was for on are with as I his they be at one "
         "have this from or had by hot but some what there we can out other were all your when "
         "modem board sysop echo mail reader editor packet node point message reply quote "
         "Please Perhaps Point Posted Printer Polldeck Packet Phone Pizza Program Press").split()


def size_of(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    return int(text[:-1]) * units[text[-1]] if text[-1] in units else int(text)


def main():
    args = sys.argv[1:]
    path, size = args[0], size_of(args[1])
    strings, writers, seed = 100000, 10000, 1
    for flag in ("--strings", "--writers", "--seed"):
        if flag in args:
            value = int(args[args.index(flag) + 1])
            strings, writers, seed = {"--strings": (value, writers, seed),
                                      "--writers": (strings, value, seed),
                                      "--seed": (strings, writers, value)}[flag]
    rng = random.Random(seed)
    # PD001 has 16 questions, PD100 7, PD042 (written here) 5 of 4 answers.
    cfg = "/042/005/0025@\n" + "".join(
        "Question %d?\nOne\nTwo\nThree\nFour\n@\n" % (q + 1) for q in range(5))
    with open(os.path.join(os.path.dirname(path) or ".", "PD042.cfg"), "w") as f:
        f.write(cfg)
    pd001 = [6, 4, 4, 6, 7, 4, 5, 3, 4, 4, 12, 4, 3, 3, 4, 5]
    pd100 = [3, 3, 5, 4, 4, 3, 4]
    pd042 = [4] * 5

    def answers(counts):
        return "".join(chr(65 + rng.randrange(n)) for n in counts)

    own = []
    for w in range(writers):
        kind = w % 3
        if kind == 0:
            own.append("... PD001:" + answers(pd001))
        elif kind == 1:
            own.append("... Polldeck1.00:" + answers(pd100))
        else:
            own.append("... PD042:" + answers(pd042))
    lines_between = max(1, size // (strings * 60))
    written = 0
    with open(path, "w") as f:
        chunk = []
        while written < size:
            for _ in range(lines_between):
                line = " ".join(rng.choice(WORDS) for _ in range(rng.randrange(4, 14)))
                chunk.append(line)
            string = own[rng.randrange(writers)]
            chunk.append(("> " if rng.random() < 0.3 else "") + string)
            if len(chunk) > 2000:
                text = "\n".join(chunk) + "\n"
                f.write(text)
                written += len(text)
                chunk = []
        f.write("\n".join(chunk) + "\n")


if __name__ == "__main__":
    main()
