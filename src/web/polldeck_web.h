/* Polldeck's C interface for the browser page: text in, text out. Every
   function that returns a text returns JSON (UTF-8, NUL-terminated) that stays
   valid until the next call. A function that runs a mode also keeps the file
   the program writes for it, byte for byte with CR LF line ends, for
   pd_file and pd_file_size. Messages and questionnaire files are passed as
   bytes with their size, exactly as stored. Choices are one answer number per
   question (counted from 0), separated by commas; an empty place or -1 is no
   answer. */
#ifndef POLLDECK_WEB_H
#define POLLDECK_WEB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* {"folder", "questionnaires": [{"name", "number", "builtin", "sound",
   "message", "questions": [{"text", "answers": [...]}]}]}, in the order of
   their numbers. */
const char* pd_questionnaires(void);

/* Adds a questionnaire file of the user's, in place of one of the same number:
   {"added", "number", "name", "message"}; not added when its name is not
   PD<number>.cfg. */
const char* pd_add_cfg(const char* name, const char* bytes, size_t size);

/* Takes the user's questionnaires away again: the built-in ones only. */
void pd_reset_cfgs(void);

/* READ in style (ANSI, MAIL or any other word, as on the command line):
   {"kind", "text", "file"}. kind: profile, short, tampered, notfound, missing
   or malformed; file: whether READ writes text as its report file. */
const char* pd_read(const char* message, size_t size, const char* style);

/* pd_read with the profile as data: {"kind", "text", "file", "profile"};
   profile is null unless READ reports one, else {"datastring", "number",
   "name", "answers": [{"question", "answer", "questionText", "answerText"}],
   "registered", "registration", "short", "tampered"}, numbers counted from 0,
   the answers up to a tampered one. */
const char* pd_read_profile(const char* message, size_t size, const char* style);

/* The datastring of each line of a text that holds one (lines ended by LF,
   each searched as READ searches a message of one line), where a browser
   finds it: {"marks": [{"line", "column", "length", "datastring", "number",
   "quoted"}]}; line from 0, column and length in UTF-16 code units; quoted
   when the line starts with '>' after blanks. */
const char* pd_marks(const char* text, size_t size);

/* MAKE with questionnaire number: {"kind": "made", "text", "file",
   "datastring", "complete"}, or missing or malformed. */
const char* pd_make(const char* number, const char* choices);

/* EDIT's start: {"kind": "found", "text", "datastring", "number", "name",
   "choices": [...]}, or notfound, missing or malformed. */
const char* pd_find(const char* message, size_t size);

/* EDIT with the choices put in: {"kind": "edited", "text", "file",
   "datastring"}, or as pd_find. */
const char* pd_edit(const char* message, size_t size, const char* choices);

/* POLL: pd_poll_start forgets what was counted and takes the questionnaires as
   they are now; pd_poll_add counts one message; pd_poll_results gives
   {"kind", "text", "file"} in style (READ's, HTML or CSV). kind: results,
   notfound or malformed; results also give "datastrings", every one met (a
   writer's repeated ones too), and "writers", those whose votes count. */
void pd_poll_start(void);
void pd_poll_add(const char* message, size_t size);
const char* pd_poll_results(const char* style);

/* Mail, read as a mail reader shows it: the page's MIME parser takes each
   message apart, and the program's own rules tell what is mail, cut a mailbox
   into its messages and turn the parts into the text a reader sees.
   pd_looks_like_mail: 1 when a message file's bytes are mail (or a mailbox).
   pd_mailbox: {"messages": [[start, end], ...]}, each message's bytes after its
   separator line; none when the bytes are no mailbox. */
int pd_looks_like_mail(const char* bytes, size_t size);
const char* pd_mailbox(const char* bytes, size_t size);

/* The mail being read, given part by part as the page's MIME parser took it
   apart, in the order the parts stand, each followed by what it holds; which
   parts a reader sees and the text they show are decided here.
   pd_mail_start forgets it. pd_mail_from gives the next entry of From of the
   message given next, as the parser took the field apart: entry 0 a mailbox's
   address, 1 a group (address unused), 2 a mailbox that group names; the
   writer is chosen from them here. pd_mail_message gives a message (date: the
   time its parser read Date as, in seconds since 1970, NaN when none or
   unreadable): the file's next one when part is -1, else the one that part, a
   message/rfc822 one, holds; it returns the number of the part that holds it,
   -1 when that part holds no message still to be given or lies too deep.
   pd_mail_part gives the next part of the multipart numbered in, or the body
   of the message numbered in: type is its Content-Type (type/subtype, text/
   plain when empty), format and delsp its parameters, disposition its
   Content-Disposition's value; it returns the part's number, -1 when in can
   hold no more (it is no multipart or message, has its body, or a part given
   since stands outside it) or the part lies deeper than a reader reads
   (nothing inside it is wanted then). pd_mail_wanted: {"contents": [...], "messages": [...]}, the
   numbers of the parts whose content a reader sees, and of the message/rfc822
   parts whose message it would show but which is not given yet; pd_mail_content
   gives a part's content, decoded from its transfer encoding. pd_read_mail is
   READ of the mail, as pd_read_profile, with "messages": how many messages a
   reader sees (a digest's are messages of their own); pd_poll_add_mail counts
   them into the poll, one vote per sender, and returns how many. */
void pd_mail_start(void);
void pd_mail_from(int entry, const char* address);
int pd_mail_message(int part, double date);
int pd_mail_part(int in, const char* type, const char* format, const char* delsp,
                 const char* disposition);
const char* pd_mail_wanted(void);
void pd_mail_content(int part, const char* bytes, size_t size);
const char* pd_read_mail(const char* style);
int pd_poll_add_mail(void);

/* The file of the last mode run: its bytes and how many. */
const char* pd_file(void);
size_t pd_file_size(void);

#ifdef __cplusplus
}
#endif

#endif
