#!/usr/bin/env python3
"""Writes mails in every shape a mail program sends, with Python's email
package, into a folder: plain, quoted-printable, base64, multipart/alternative,
HTML only, format=flowed (with and without DelSp), attachments holding decoy
datastrings, forwarded messages, and mailboxes of several senders. Each
message carries datastrings where its reader sees them. Usage:
make-mails.py FOLDER [COUNT] [SEED]"""

import random
import sys
from email import policy
from email.message import EmailMessage
from email.utils import format_datetime
from datetime import datetime, timedelta, timezone
from pathlib import Path

PEOPLE = ['tom.brecker', 'hanna.lindqvist', 'ines.dijkstra', 'ole.madsen', 'priya.shah',
          'kim.larsen', 'jon.berg', 'mia.okafor']
WORDS = ('the echo board reply message editor night chat sysop modem question answer poll '
         'long thread quoted text signature').split()
# Answers per question of the shipped PD001 and PD100 questionnaires.
PD001 = [5, 4, 4, 6, 5, 4, 5, 4, 4, 3, 12, 4, 3, 3, 3, 5]
PD100 = [3, 2, 5, 2, 4, 3, 2]


def datastring(rng):
    kind = rng.random()
    if kind < 0.75:
        return '... PD001:' + ''.join(chr(65 + rng.randrange(n)) for n in PD001)
    if kind < 0.85:
        # Too short, so READ calls it not real.
        return '... PD001:' + ''.join(chr(65 + rng.randrange(n)) for n in PD001[:rng.randrange(3, 9)])
    if kind < 0.92:
        return '... Polldeck1.00:' + ''.join(chr(65 + rng.randrange(n)) for n in PD100)
    return '... PD100:' + ''.join(chr(65 + rng.randrange(n)) for n in PD100)


def words(rng, n):
    return ' '.join(rng.choice(WORDS) for _ in range(n))


def body(rng, signature):
    lines = [f'Hello {rng.choice(PEOPLE).split(".")[0].title()},', '']
    for _ in range(rng.randrange(1, 4)):
        lines.append(words(rng, rng.randrange(4, 14)) + '.')
    if rng.random() < 0.3:
        lines.append('> ' + datastring(rng))  # a quoted one, from the message answered
    lines += ['', 'Cheers,', signature]
    return '\n'.join(lines) + '\n'


def html_of(text, rng):
    paragraphs = ''.join(f'<p>{line.replace("&", "&amp;").replace("<", "&lt;")}</p>\n'
                         for line in text.split('\n') if line)
    style = '<style>p { margin: 0 }</style>' if rng.random() < 0.5 else ''
    return f'<html><head><title>mail</title>{style}</head><body>\n{paragraphs}</body></html>\n'


def flowed(text, width, delsp):
    """The text as format=flowed lines of about width characters: with DelSp a
    line may be cut inside a word, its added blank taken away again when read."""
    out = []
    for line in text.split('\n'):
        while len(line) > width and not line.startswith('>') and line != '-- ':
            cut = width if delsp else line.rfind(' ', 1, width)
            if cut <= 0:
                break
            head, line = (line[:cut] + ' ', line[cut:]) if delsp else (line[:cut + 1], line[cut + 1:])
            out.append(head)
        out.append(line)
    # Space-stuffing: a line that starts with a blank or "From " gets one more.
    return '\n'.join(' ' + l if l.startswith(' ') or l.startswith('From ') else l for l in out)


def message(rng, sender, when):
    msg = EmailMessage(policy=policy.SMTP)
    msg['From'] = f'{sender.replace(".", " ").title()} <{sender}@board.example>'
    msg['To'] = 'All <echo@board.example>'
    msg['Subject'] = words(rng, 4)
    msg['Date'] = format_datetime(when)
    signature = datastring(rng)
    text = body(rng, signature)
    shape = rng.choice(['plain', 'qp', 'base64', 'alternative', 'html', 'html-base64', 'flowed',
                        'flowed-delsp', 'attachment', 'forwarded'])
    if shape == 'plain':
        msg.set_content(text, cte='7bit')
    elif shape == 'qp':
        # Long lines, so that soft line breaks cut the datastring.
        msg.set_content(text.replace(signature, words(rng, 12) + ' ' + signature), cte='quoted-printable')
    elif shape == 'base64':
        msg.set_content(text, cte='base64')
    elif shape == 'alternative':
        # The plain part is the one shown: the HTML one holds a decoy.
        msg.set_content(text, cte=rng.choice(['7bit', 'quoted-printable', 'base64']))
        msg.add_alternative(html_of(text.replace(signature, datastring(rng)), rng), subtype='html',
                            cte=rng.choice(['quoted-printable', 'base64']))
    elif shape in ('html', 'html-base64'):
        msg.set_content(html_of(text, rng), subtype='html',
                        cte='base64' if shape == 'html-base64' else 'quoted-printable')
    elif shape in ('flowed', 'flowed-delsp'):
        delsp = shape == 'flowed-delsp'
        long = text.replace(signature, words(rng, 9) + ' ' + signature)
        msg.set_content(flowed(long, rng.randrange(20, 60), delsp), cte='7bit')
        msg.set_param('format', 'flowed')
        if delsp:
            msg.set_param('delsp', 'yes')
    elif shape == 'attachment':
        msg.set_content(text, cte=rng.choice(['7bit', 'quoted-printable']))
        decoy = f'An old signature:\n{datastring(rng)}\n'
        if rng.random() < 0.5:
            msg.add_attachment(decoy, filename='old.txt', cte='base64')
        else:
            msg.add_attachment(decoy.encode(), maintype='application', subtype='octet-stream',
                               filename='old.bin')
    else:
        msg.set_content(text, cte='7bit')
        inner = EmailMessage(policy=policy.SMTP)
        inner['From'] = f'{rng.choice(PEOPLE)}@elsewhere.example'
        inner['Subject'] = 'the forwarded one'
        inner['Date'] = format_datetime(when - timedelta(days=3))
        inner.set_content(body(rng, datastring(rng)), cte='quoted-printable')
        msg.add_attachment(inner, disposition='inline')
    return msg, shape


def main():
    folder = Path(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 26)
    folder.mkdir(parents=True, exist_ok=True)
    start = datetime(2024, 3, 1, 12, 0, tzinfo=timezone.utc)
    shapes = {}
    for i in range(count):
        when = start + timedelta(hours=rng.randrange(0, 2000))
        if i % 10 == 9:
            # A mailbox: some senders write more than once, their latest vote counts.
            parts = []
            senders = rng.sample(PEOPLE, 3)
            for n in range(rng.randrange(3, 7)):
                msg, _ = message(rng, rng.choice(senders), when + timedelta(hours=rng.randrange(-500, 500)))
                raw = msg.as_bytes(policy=policy.SMTP.clone(linesep='\n'))
                parts.append(b'From ' + msg['From'].addresses[0].addr_spec.encode() +
                             b' ' + format_datetime(when).encode()[:0] + b'Sat Mar  2 10:00:00 2024\n' +
                             raw.replace(b'\nFrom ', b'\n>From ') + b'\n')
            (folder / f'mail{i:03}.mbox').write_bytes(b''.join(parts))
            shapes['mbox'] = shapes.get('mbox', 0) + 1
            continue
        msg, shape = message(rng, rng.choice(PEOPLE), when)
        linesep = '\r\n' if rng.random() < 0.5 else '\n'
        (folder / f'mail{i:03}.eml').write_bytes(msg.as_bytes(policy=policy.SMTP.clone(linesep=linesep)))
        shapes[shape] = shapes.get(shape, 0) + 1
    print(' '.join(f'{k}={v}' for k, v in sorted(shapes.items())))


if __name__ == '__main__':
    main()
