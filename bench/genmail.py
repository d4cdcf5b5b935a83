#!/usr/bin/env python3
"""Writes a mailbox (mbox) of Internet mail of a given size for timing READ on mail.

Every message is MIME mail with the header block of a real one (Received lines,
addresses, dates, a Message-ID). Half of them are quoted-printable text, a
quarter base64 text, a quarter multipart/alternative with a plain and an HTML
part; every fifth carries an attachment as well: a binary file, or a text file
marked as attachment whose datastring must not count. Replies quote older
datastrings; writers sign with their own, some of them at the end of signature
lines so long that quoted-printable breaks the datastring in two. The last
message is Hanna's, whose datastring is the last one a mail reader shows; the
last line holding "... PD" as stored in the file is another one.

With --plain=SHARE, that share of the messages (0 to 1) is plain text stored as
it is shown instead (text/plain, 7bit or 8bit), as most of a mailing list's mail
is; with --plain=1 Hanna's last message is too, without its attachment.

With --no-datastring every datastring is spoilt ("... PDX001:..."), so that
READ must read every message and finds none.

Usage: genmail.py FILE SIZE [--seed=N] [--plain=SHARE] [--no-datastring]
SIZE takes K, M and G suffixes (powers of 1024).
"""
import base64
import binascii
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import genmessage  # noqa: E402  (the same sentences, taglines and decoys)

OWN = genmessage.OWN
SPOILT = False  # --no-datastring


def spoilt(text):
    """The text, its datastrings spoilt with --no-datastring."""
    return text.replace("... PD", "... PDX") if SPOILT else text

WRITERS = {
    "Paul Meyer": ("paul@pacific-point.example", "Pacific Point BBS, sysop since the days of 2400 baud"),
    "Petra Pohl": ("petra.pohl@polar-night.example", "Polar Night Online"),
    "Hanna Lindqvist": ("hanna@lantern.example", "The Lantern Board, late night chat and tech help"),
    "Tom Brecker": ("tom.brecker@harbour.example", "Harbour Lights"),
    "Ines Dijkstra": ("ines@pixel-palace.example", "Pixel Palace, where the modems still sing"),
    "Priya Shah": ("priya.shah@pitstop.example", "The Pit Stop"),
    "Ole Madsen": ("ole@harbour.example", "Harbour Lights, point 4"),
    "Kim Larsen": ("kim.larsen@lantern.example", "The Lantern Board"),
    "Ada Novak": ("ada@polar-night.example", "Polar Night Online, the night shift"),
    "Jon Berg": ("jon.berg@pacific-point.example", "Pacific Point BBS"),
}
DAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def own_string(name):
    """The writer's own datastring, the same in every message."""
    return genmessage.datastring(random.Random(name))


def dates(rng):
    day, month = rng.randint(1, 28), rng.choice(MONTHS)
    h, m, s = rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59)
    wd = rng.choice(DAYS)
    return ("%s %s %2d %02d:%02d:%02d 2023" % (wd, month, day, h, m, s),
            "%s, %d %s 2023 %02d:%02d:%02d +0100" % (wd, day, month, h, m, s))


def headers(rng, serial, writer, reader, subject, content):
    addr = WRITERS[writer][0]
    envelope, date = dates(rng)
    host = addr.split("@")[1]
    return ["From %s %s" % (addr, envelope),
            "Return-Path: <%s>" % addr,
            "Received: from mail.%s (mail.%s [192.0.2.%d])" % (host, host, rng.randint(1, 254)),
            "\tby mx.example.org with ESMTPS id %08X%04X" % (serial, rng.randint(0, 65535)),
            "\tfor <%s>; %s" % (WRITERS[reader][0], date),
            "From: %s <%s>" % (writer, addr),
            "To: %s <%s>" % (reader, WRITERS[reader][0]),
            "Subject: %s" % subject,
            "Date: %s" % date,
            "Message-ID: <%d.%08x@%s>" % (serial, rng.getrandbits(32), host),
            "MIME-Version: 1.0"] + content


def text_body(rng, writer, reader):
    initials = "".join(part[0] for part in reader.split())
    out = ["Hi %s," % reader.split()[0], ""]
    if rng.random() < 0.7:
        out.append("On %d %s 2023, %s wrote:" % (rng.randint(1, 28), rng.choice(MONTHS), reader))
        for _ in range(rng.randint(1, 3)):
            out += ["> " + l for l in genmessage.wrap(genmessage.paragraph(rng, rng.randint(1, 4)), 70)]
            out.append(">")
        if rng.random() < 0.2:
            out.append("> " + genmessage.datastring(rng))
        if rng.random() < 0.1:
            out.append("> %s> %s" % (initials, genmessage.datastring(rng)))
        out.append("")
    for _ in range(rng.randint(1, 4)):
        if rng.random() < 0.08:
            out.append(genmessage.paragraph(rng, rng.randint(10, 40)))
        else:
            out += genmessage.wrap(genmessage.paragraph(rng, rng.randint(1, 6)), rng.choice([64, 72, 76]))
        out.append("")
    out.append(writer.split()[0])
    return out


def signature(rng, writer):
    board = WRITERS[writer][1]
    lines = ["-- ", writer, "... " + rng.choice(genmessage.TAGLINES)]
    if rng.random() < 0.5:
        # Long enough that quoted-printable breaks the datastring in two.
        lines.append("%s | %s" % (board, own_string(writer)))
    else:
        lines += [board, own_string(writer)]
    return lines


def qp(text):
    return binascii.b2a_qp(text.encode(), istext=True).decode()


def b64(data):
    return base64.encodebytes(data).decode()


def html_of(lines):
    out = ["<html><head><style>p { margin: 0 }</style></head><body>"]
    for l in lines:
        l = l.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        out.append("<p>%s</p>" % l if l else "<br>")
    out.append("</body></html>")
    return "\n".join(out) + "\n"


def leaf(kind, text):
    if kind == "plain":
        return ["Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: 8bit", "", text]
    if kind == "7bit":
        return ["Content-Type: text/plain; charset=us-ascii", "Content-Transfer-Encoding: 7bit", "", text]
    if kind == "qp":
        return ["Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: quoted-printable",
                "", qp(text)]
    if kind == "base64":
        return ["Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: base64", "",
                b64(text.encode())]
    return ["Content-Type: text/html; charset=utf-8", "Content-Transfer-Encoding: quoted-printable",
            "", qp(text)]


def multipart(subtype, boundary, parts):
    out = ["Content-Type: multipart/%s; boundary=\"%s\"" % (subtype, boundary), "",
           "This is a multi-part message in MIME format."]
    for p in parts:
        out += ["--" + boundary] + p
    out += ["--%s--" % boundary, ""]
    return out


def attachment(rng):
    if rng.random() < 2 / 3:
        data = bytes(rng.getrandbits(8) for _ in range(rng.randint(8 << 10, 48 << 10)))
        return ["Content-Type: application/pdf; name=\"minutes.pdf\"",
                "Content-Disposition: attachment; filename=\"minutes.pdf\"",
                "Content-Transfer-Encoding: base64", "", b64(data)]
    notes = genmessage.wrap(genmessage.paragraph(rng, 6), 72) + ["", spoilt(genmessage.datastring(rng)), ""]
    return ["Content-Type: text/plain; charset=us-ascii; name=\"notes.txt\"",
            "Content-Disposition: attachment; filename=\"notes.txt\"",
            "Content-Transfer-Encoding: quoted-printable", "", qp("\n".join(notes))]


def is_plain(serial, share):
    """Whether message serial is plain text: share of them, spread evenly."""
    return int((serial + 1) * share) > int(serial * share)


def message(rng, serial, share=0.0):
    writer, reader = rng.sample(sorted(WRITERS), 2)
    subject = "Re: %s" % genmessage.sentence(rng)[:60].rstrip(".!?, ")
    lines = [spoilt(l) for l in text_body(rng, writer, reader) + [""] + signature(rng, writer)]
    text = "\n".join(lines) + "\n"
    kind = ["qp", "qp", "base64", "alternative"][serial % 4]
    if is_plain(serial, share):
        return "\n".join(headers(rng, serial, writer, reader, subject,
                                 leaf(["plain", "7bit"][serial // 2 % 2], text))) + "\n"
    if kind == "alternative":
        body = multipart("alternative", "alt-%08x" % serial, [leaf("qp", text), leaf("html", html_of(lines))])
    else:
        body = leaf(kind, text)
    if serial % 5 == 4:
        body = multipart("mixed", "mix-%08x" % serial, [body, attachment(rng)])
    return "\n".join(headers(rng, serial, writer, reader, subject, body)) + "\n"


def last_message(rng, plain=False):
    lines = ["Hi Tom,", "", "> ... PD001:BBCFBAACBBEDAAAE", ""]
    lines += genmessage.wrap(genmessage.paragraph(rng, 4), 72)
    lines += ["", "Hanna", "", "-- ", "Hanna Lindqvist, reading mail after midnight as usual " + OWN]
    if plain:
        return "\n".join(headers(rng, 0, "Hanna Lindqvist", "Tom Brecker", "Re: The end of the mailbox",
                                 leaf("plain", spoilt("\n".join(lines) + "\n")))) + "\n"
    body = leaf("qp", spoilt("\n".join(lines) + "\n"))
    # A text attachment after it, with a datastring as stored, which must not count.
    body = multipart("mixed", "last-mix", [body, ["Content-Type: text/plain; name=\"old.txt\"",
                                                 "Content-Disposition: attachment; filename=\"old.txt\"",
                                                 "", spoilt("... PD001:AAAAAAAAAAAAAAAA"), ""]])
    return "\n".join(headers(rng, 0, "Hanna Lindqvist", "Tom Brecker",
                             "Re: The end of the mailbox", body)) + "\n"


def pool(rng, size, share):
    parts, total, serial = [], 0, 0
    while total < size:
        m = message(rng, serial, share)
        parts.append(m)
        total += len(m)
        serial += 1
    return "".join(parts), serial


def main(argv):
    global SPOILT
    path, size, seed = genmessage.parse_args(argv, __doc__)
    share = 0.0
    for a in argv[1:]:
        if a.startswith("--plain="):
            share = float(a.split("=", 1)[1])
    SPOILT = "--no-datastring" in argv
    rng = random.Random(seed)
    tail = last_message(rng, share >= 1).encode()
    body, count = pool(rng, min(max(size - len(tail), 0), 8 << 20), share)
    chunk = body.encode()
    room = max(size - len(tail), 0)
    written = messages = 0
    with open(path, "wb") as f:
        while room > 0:
            piece = chunk[:room]
            if len(piece) < len(chunk):
                # The last copy ends with a whole message.
                piece = piece[:max(piece.rfind(b"\nFrom "), 0)]
                if piece:
                    piece += b"\n"
            f.write(piece)
            written += len(piece)
            messages += piece.count(b"\nFrom ") + (1 if piece else 0)
            room = room - len(piece) if piece else 0
        f.write(tail)
        written += len(tail)
    print("%s: %d bytes, %d messages" % (path, written, messages + 1), file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv)
