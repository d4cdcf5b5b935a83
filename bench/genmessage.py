#!/usr/bin/env python3
"""Writes a mail-like message file of a given size for timing READ.

The file looks like a message-base export: headers, wrapped and unwrapped
paragraphs, quoted replies, taglines that start with "... " (many of them with
a capital P right after, the worst case for a search that starts at "... P"),
decoy markers that must not count ("... PDQ", "... PD12", "... Polldeck"),
older datastrings in quoted text, a few very long lines, and the writer's own
datastring in the last message, a few lines before the end.

With --pd-dense the text talks about Polldeck the way an echo area that
discusses it does: "PD-string", "PDF" or "PD" every 200 to 600 bytes, half of
them after "e.g." or "i.e.".

Usage: genmessage.py FILE SIZE [--crlf] [--pd-dense] [--seed N]
SIZE takes K, M and G suffixes (powers of 1024).
"""
import random
import sys

OWN = "... PD001:CADADBDAACKCBBBA"

NAMES = ["Paul Meyer", "Petra Pohl", "Hanna Lindqvist", "Tom Brecker", "Ines Dijkstra",
         "Priya Shah", "Ole Madsen", "Kim Larsen", "Ada Novak", "Jon Berg"]
WORDS = ("the of and to a in is it you that he was for on are with as I his they be at one have "
         "this from or had by hot but some what there we can out other were all your when up use "
         "word how said an each she which do their time if will way about many then them would "
         "write like so these her long make thing see him two has look more day could go come did "
         "my sound no most number who over know water than call first people may down side been "
         "now find any new work part take get place made live where after back little only round "
         "man year came show every good me give our under name very through just form much great "
         "think say help low line before turn cause same mean differ move right boy old too does "
         "tell sentence set three want air well also play small end put home read hand port large "
         "spell add even land here must big high such follow act why ask men change went light "
         "modem board sysop echo mail reader editor packet node point message reply quote").split()
PWORDS = ("Paul Petra Pascal PC PCs Pentium PKZIP PGP Please Perhaps Point Points Post Posted "
          "Prodigy Printer Pine Polldeck PS PPP Pim Priya Pierre Per Packet Path Pacific Phone "
          "Pointlist Pizza Portal Program Project Press Page PD").split()
OTHER_CAPS = ("Tom Hanna Ole Ada Linux DOS Windows Fido BBS Monday Tuesday Friday January March "
              "Internet UUCP Usenet Thanks Hello Cheers Regards The It We You They This That "
              "Anyway Also But And So Well Yes No Maybe").split()
TAGLINES = ["Press any key to continue, or any other key to quit.",
            "Pentium: the processor that made division an adventure.",
            "Please stand by, the sysop is rebooting the universe.",
            "Programmers do it in loops.", "PKZIP: because bytes matter.",
            "Paranoia is just good sense with better lighting.",
            "I'd rather be reading mail.", "Out of my mind. Back in five minutes.",
            "Time flies like an arrow; fruit flies like a banana.",
            "Polldeck users know what they like.",
            "PDQ Bach was here.", "PD12 is not a questionnaire.",
            "Polldeck 1.00 was the first one.", "PD-ROM not found, insert disk 2."]
ORIGINS = ["The Lantern Board", "Pacific Point BBS", "Polar Night Online", "Pixel Palace",
           "Harbour Lights", "The Pit Stop"]


def sentence(rng):
    n = rng.randint(4, 16)
    words = []
    for i in range(n):
        r = rng.random()
        if r < 0.012:
            words.append(rng.choice(PWORDS))
        elif r < 0.06:
            words.append(rng.choice(OTHER_CAPS))
        else:
            words.append(rng.choice(WORDS))
    first = rng.choice(PWORDS) if rng.random() < 0.05 else rng.choice(OTHER_CAPS)
    words[0] = first
    end = rng.choice([".", ".", ".", ".", "!", "?", "...", ", P.S."]) if rng.random() < 0.97 else "..."
    return " ".join(words) + end


def paragraph(rng, sentences):
    return " ".join(sentence(rng) for _ in range(sentences))


def wrap(text, width):
    lines, line = [], ""
    for word in text.split(" "):
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = word if not line else line + " " + word
    if line:
        lines.append(line)
    return lines


def datastring(rng, number="001", answers=16):
    return "... PD%s:%s" % (number, "".join(rng.choice("ABCDEFGH") for _ in range(answers)))


def message(rng, serial):
    writer, reader = rng.sample(NAMES, 2)
    initials = "".join(part[0] for part in reader.split())
    out = ["From: %s" % writer, "To  : %s" % reader,
           "Subj: Re: %s" % sentence(rng)[:60].rstrip(".!?, "),
           "Date: %02d %s 95  %02d:%02d:%02d" % (rng.randint(1, 28), rng.choice(["Jan", "Feb", "Mar", "Apr"]),
                                                  rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59)),
           "MSGID: 2:%d/%d.%d %08x" % (rng.randint(200, 299), rng.randint(1, 999), rng.randint(0, 9), serial),
           ""]
    if rng.random() < 0.7:
        out.append("On %02d Mar 95, %s wrote to %s:" % (rng.randint(1, 28), reader, writer.split()[0]))
        out.append("")
        for _ in range(rng.randint(1, 3)):
            out += [" %s> %s" % (initials, l) for l in wrap(paragraph(rng, rng.randint(1, 4)), 70)]
            out.append(" %s> " % initials)
        if rng.random() < 0.15:
            out.append(" %s> %s" % (initials, datastring(rng)))
        if rng.random() < 0.2:
            out += ["> > " + l for l in wrap(paragraph(rng, 2), 66)]
        out.append("")
    for _ in range(rng.randint(1, 5)):
        r = rng.random()
        if r < 0.08:
            # An unwrapped paragraph from an editor that never breaks lines.
            out.append(paragraph(rng, rng.randint(10, 60)))
        else:
            out += wrap(paragraph(rng, rng.randint(1, 6)), rng.choice([64, 72, 76, 79]))
        out.append("")
    out.append(writer.split()[0])
    out.append("")
    out.append("... " + rng.choice(TAGLINES))
    if rng.random() < 0.1:
        out.append(datastring(rng))
    out.append("--- Quillnote 2.%d" % rng.randint(0, 9))
    out.append(" * Origin: %s (2:%d/%d)" % (rng.choice(ORIGINS), rng.randint(200, 299), rng.randint(1, 999)))
    out.append("")
    return "\n".join(out) + "\n"


def pool(rng, size):
    parts, total, serial = [], 0, 0
    while total < size:
        if serial % 1000 == 999:
            # A pasted blob without line breaks: one very long line.
            blob = "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
                           for _ in range(1 << 15)) * 4 + "\n\n"
            parts.append(blob)
            total += len(blob)
        m = message(rng, serial)
        parts.append(m)
        total += len(m)
        serial += 1
    return "".join(parts)


# The words a text about Polldeck is full of, none of them a datastring, and
# what often comes before them there.
PD_WORDS = ["PD-string", "PDF", "PD"]
PD_LEADS = ["", "", "e.g. ", "i.e. "]


def plant_pd(rng, text):
    """The text with one of PD_WORDS before a word every 200 to 600 bytes."""
    parts, at = [], 0
    while True:
        space = text.find(" ", at + rng.randint(200, 600))
        if space < 0:
            break
        parts += [text[at:space + 1], rng.choice(PD_LEADS) + rng.choice(PD_WORDS), " "]
        at = space + 1
    parts.append(text[at:])
    return "".join(parts)


def last_message(rng):
    lines = ["From: Hanna Lindqvist", "To  : Tom Brecker", "Subj: Re: The end of the archive", "",
             " TB> ... PD001:BBCFBAACBBEDAAAE", "", "Hi Tom,", ""]
    lines += wrap(paragraph(rng, 4), 72)
    lines += ["", "Hanna", "", "--", "Hanna Lindqvist, reading mail after midnight as usual", OWN,
              "--- Quillnote 2.4", " * Origin: The Lantern Board, late night chat and tech help", ""]
    return "\n".join(lines) + "\n"


def parse_size(text):
    scale = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    text = text.upper().rstrip("B").rstrip("I")
    if text and text[-1] in scale:
        return int(float(text[:-1]) * scale[text[-1]])
    return int(text)


def parse_args(argv, usage):
    """FILE SIZE and --seed=N of a generator's command line: (path, size, seed)."""
    args = [a for a in argv[1:] if not a.startswith("--")]
    seed = 1995
    for a in argv[1:]:
        if a.startswith("--seed="):
            seed = int(a.split("=", 1)[1])
    if len(args) != 2:
        sys.exit(usage)
    return args[0], parse_size(args[1]), seed


def main(argv):
    path, size, seed = parse_args(argv, __doc__)
    crlf = "--crlf" in argv
    rng = random.Random(seed)
    tail = last_message(rng)
    body = pool(rng, min(max(size - len(tail), 0), 8 << 20))
    if "--pd-dense" in argv:
        body = plant_pd(rng, body)
    if crlf:
        tail, body = tail.replace("\n", "\r\n"), body.replace("\n", "\r\n")
    tail_bytes, chunk = tail.encode(), body.encode()
    room = max(size - len(tail_bytes), 0)
    written = 0
    with open(path, "wb") as f:
        while room > 0:
            piece = chunk[:room]
            if len(piece) < len(chunk):
                # The last copy ends with a whole line.
                piece = piece[:piece.rfind(b"\n") + 1]
            f.write(piece)
            written += len(piece)
            room = room - len(piece) if piece else 0
        f.write(tail_bytes)
        written += len(tail_bytes)
    p = chunk.count(b"P")
    print("%s: %d bytes, %.2f capital P and %.2f \"PD\" per 1000 bytes, %.2f \"... P\" per MiB"
          % (path, written, 1000.0 * p / max(len(chunk), 1), 1000.0 * chunk.count(b"PD") / max(len(chunk), 1),
             chunk.count(b"... P") * (1 << 20) / max(len(chunk), 1)), file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv)
