/* libpolldeck: Polldeck's questionnaires, datastrings and reports for other
   programs.

   A datastring ("... PD001:CADADB") packs a writer's answers to a
   multiple-choice questionnaire into one line. This library finds the last
   one in a message, decodes it against a set of questionnaires, makes and
   edits them, and counts many messages as POLL does, with the texts the
   polldeck program writes.

   - Every call works on the values it is given: nothing is kept between calls
     but what the handles hold, and two sets never meet. One handle is for
     one thread at a time; different handles may be used in parallel.
   - Nothing is printed and the process is never ended: a call returns a
     status, and the handle it worked on keeps a message for the last call
     that failed (polldeck_set_error, polldeck_tally_error).
   - Texts come out in UTF-8: a line of a questionnaire that is not valid
     UTF-8 is read as code page 437, as the console shows it. Report texts have
     "\n" line ends, where the program's files have CR LF.
   - Messages are read as the program reads them, whether named by a path or
     given in memory: plain text (a CR is dropped, a Ctrl-Z ends the text),
     Internet mail and mailboxes as a mail reader shows them, message bases
     (a JAM base by any of its files, *.MSG folders, FidoNet packets, QWK in
     a zip), Maildir and other folders (counted), and files compressed with
     gzip, bzip2, xz or zstd. Mail, zip archives and compressed files are
     read through the program's modules, looked for in "polldeck/" beside
     the library (where it is installed: <libdir>/polldeck/), beside it as in
     a build folder, then in the folder the library was built to load them
     from, never in the current folder. A kind that cannot be read so (no
     module) is refused with POLLDECK_UNSUPPORTED, never read as bytes.
     Files are read by the calling thread alone: no process is started.
     A caller with a MIME parser of its own (the browser page's) gives mail
     part by part as it took it apart (polldeck_mail) and has it read as the
     program reads mail.
   - Strings the library returns through a char** belong to the caller, who
     frees them with polldeck_free; a const char* stays valid as long as its
     handle is left unchanged. Handles are freed with their own free
     functions, which take NULL too. */
#ifndef POLLDECK_H
#define POLLDECK_H

#include <stddef.h>

#if defined(__GNUC__)
#define POLLDECK_API __attribute__((visibility("default")))
#else
#define POLLDECK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define POLLDECK_VERSION_MAJOR 1

typedef enum polldeck_status {
  POLLDECK_OK = 0,
  POLLDECK_NOT_FOUND = 1,  /* the message holds no datastring */
  POLLDECK_MISSING = 2,    /* the set has no questionnaire of that number */
  POLLDECK_MALFORMED = 3,  /* that questionnaire's header is malformed */
  POLLDECK_UNREADABLE = 4, /* a file or folder cannot be read */
  POLLDECK_BAD_NAME = 5,   /* not a questionnaire file name, PD<three digits>.cfg */
  POLLDECK_BAD_ANSWER = 6, /* a question or answer number the questionnaire lacks */
  POLLDECK_INVALID = 7,    /* a NULL where something is needed, or an unknown style */
  POLLDECK_NO_MEMORY = 8,
  POLLDECK_UNSUPPORTED = 9, /* a kind of message this library cannot read here (no module) */
  POLLDECK_UNPLACED = 10    /* the datastring cannot be changed where it stands */
} polldeck_status;

/* The report styles: READ's ANSI, NOANSI and MAIL, and POLL's HTML and CSV
   besides. READ's report takes HTML and CSV as NOANSI. */
typedef enum polldeck_style {
  POLLDECK_STYLE_NOANSI = 0,
  POLLDECK_STYLE_ANSI = 1,
  POLLDECK_STYLE_MAIL = 2,
  POLLDECK_STYLE_HTML = 3,
  POLLDECK_STYLE_CSV = 4
} polldeck_style;

/* The style a style word names, in any case of its letters, as on the
   command line: ANSI, NOANSI, MAIL, HTML or CSV; POLLDECK_STYLE_NOANSI for any
   other word (or NULL), as READ takes it. */
POLLDECK_API polldeck_style polldeck_style_named(const char* word);

/* A short English text for a status. Never NULL. */
POLLDECK_API const char* polldeck_status_text(int status);

/* Frees a string the library returned. */
POLLDECK_API void polldeck_free(char* text);

/* The version of the library, as "1.20". */
POLLDECK_API const char* polldeck_version(void);

/* ---- Questionnaire sets -------------------------------------------------- */

typedef struct polldeck_set polldeck_set;

/* An empty set; NULL when memory runs out. Its messages name questionnaire
   files in "questionnaires/" until a folder is loaded. */
POLLDECK_API polldeck_set* polldeck_set_new(void);
POLLDECK_API void polldeck_set_free(polldeck_set* set);

/* The message of the last call on set that failed; "" after none. */
POLLDECK_API const char* polldeck_set_error(const polldeck_set* set);

/* Adds every questionnaire file of folder (PD<three digits>.cfg, as READ
   opens them) to set, in place of those of the same numbers. folder is used
   as READ uses it: the file names follow it, with a separator put between
   when it names a folder without one ("quest" as "quest/"). A file
   with a malformed header is added as such: reading a datastring of its
   number gives POLLDECK_MALFORMED. POLLDECK_UNREADABLE when the folder or
   one of its questionnaire files cannot be read. */
POLLDECK_API int polldeck_set_load_folder(polldeck_set* set, const char* folder);

/* Adds one questionnaire file, its bytes as stored, in place of one of the
   same number. POLLDECK_BAD_NAME and nothing added when name is not
   PD<three digits>.cfg (in any case); POLLDECK_MALFORMED when its header is
   malformed (it is added as such). */
POLLDECK_API int polldeck_set_add(polldeck_set* set, const char* name, const char* bytes,
                                  size_t size);

/* The questionnaires of the set in the order of their numbers: how many, and
   the number ("001") of the i-th. NULL past the last. */
POLLDECK_API size_t polldeck_set_count(const polldeck_set* set);
POLLDECK_API const char* polldeck_set_number(const polldeck_set* set, size_t i);

/* Questionnaire number's questions, and the answers of question q (counted
   from 0): how many (-1 when there is no such questionnaire or question, or
   its header is malformed) and their texts (NULL then). */
POLLDECK_API int polldeck_set_questions(const polldeck_set* set, const char* number);
POLLDECK_API const char* polldeck_set_question_text(const polldeck_set* set, const char* number,
                                                    int q);
POLLDECK_API int polldeck_set_answers(const polldeck_set* set, const char* number, int q);
POLLDECK_API const char* polldeck_set_answer_text(const polldeck_set* set, const char* number,
                                                  int q, int a);

/* ---- Finding and decoding ------------------------------------------------- */

/* The datastring READ takes from a message, its bytes as stored (the last
   line holding one; the version-1.00 form when there is no other), into
   *datastring: prefix and answers, "... PD001:CADADB". POLLDECK_NOT_FOUND
   when there is none. */
POLLDECK_API int polldeck_find(polldeck_set* set, const char* message, size_t size,
                               char** datastring);
/* The same for the message file at path, as READ reads it: the last message
   of a mailbox first. POLLDECK_UNREADABLE when it cannot be read (a folder
   is no message file), POLLDECK_UNSUPPORTED for a kind of file the library
   cannot read here. */
POLLDECK_API int polldeck_find_file(polldeck_set* set, const char* path, char** datastring);

typedef struct polldeck_profile polldeck_profile;

typedef enum polldeck_result {
  POLLDECK_COMPLETE = 0, /* every question answered (the last one may be a registration) */
  POLLDECK_SHORT = 1,    /* fewer answers than questions: "not a real Polldeck string" */
  POLLDECK_TAMPERED = 2  /* a character that names no answer of its question */
} polldeck_result;

/* Decodes the datastring of a message (bytes as stored, or a whole datastring
   line) against set into *profile, which keeps what it needs of the
   questionnaire: changing or freeing set later leaves it whole.
   POLLDECK_NOT_FOUND, POLLDECK_MISSING or POLLDECK_MALFORMED as READ ends. */
POLLDECK_API int polldeck_read(polldeck_set* set, const char* message, size_t size,
                               polldeck_profile** profile);
/* The same for the message file at path, as polldeck_find_file reads it. */
POLLDECK_API int polldeck_read_file(polldeck_set* set, const char* path,
                                    polldeck_profile** profile);
POLLDECK_API void polldeck_profile_free(polldeck_profile* profile);

POLLDECK_API polldeck_result polldeck_profile_result(const polldeck_profile* profile);
/* The datastring decoded, and the number of the questionnaire it names. */
POLLDECK_API const char* polldeck_profile_datastring(const polldeck_profile* profile);
POLLDECK_API const char* polldeck_profile_number(const polldeck_profile* profile);

/* The questions answered, in order (up to the tampered one when tampered):
   how many, and the i-th one's question and answer numbers (counted from 0,
   -1 past the last) and texts (NULL past the last). */
POLLDECK_API size_t polldeck_profile_count(const polldeck_profile* profile);
POLLDECK_API int polldeck_profile_question(const polldeck_profile* profile, size_t i);
POLLDECK_API int polldeck_profile_answer(const polldeck_profile* profile, size_t i);
POLLDECK_API const char* polldeck_profile_question_text(const polldeck_profile* profile, size_t i);
POLLDECK_API const char* polldeck_profile_answer_text(const polldeck_profile* profile, size_t i);

/* The registration tail as it stands in the string (at most nine
   characters), or NULL when the string carries none. */
POLLDECK_API const char* polldeck_profile_registration(const polldeck_profile* profile);

/* READ's report in style into *text: the profile, or the notice for a short
   string, or the warning for a tampered one. */
POLLDECK_API int polldeck_profile_report(const polldeck_profile* profile, polldeck_style style,
                                         char** text);

/* ---- Making and editing --------------------------------------------------- */

/* The datastring MAKE writes for questionnaire number of set with answers[q]
   (counted from 0) to each question q, count of them, into *datastring.
   POLLDECK_BAD_ANSWER unless there is one valid answer per question. */
POLLDECK_API int polldeck_make(polldeck_set* set, const char* number, const int* answers,
                               size_t count, char** datastring);

/* The datastring of a message (bytes as stored, or a datastring line, which
   are searched as plain text, since the string is changed where it stands)
   with question q's answer set to a (both counted from 0), as EDIT sets it (a
   short string padded with first answers), into *datastring; its prefix and
   whatever follows the last question's place stay. POLLDECK_BAD_ANSWER when
   the questionnaire has no such question or answer. */
POLLDECK_API int polldeck_edit(polldeck_set* set, const char* message, size_t size, int q, int a,
                               char** datastring);

/* ---- Counting many messages (POLL) ----------------------------------------- */

typedef struct polldeck_tally polldeck_tally;

/* A count against the questionnaires of set as they are now; set may change
   or go afterwards. NULL when set is NULL or memory runs out. */
POLLDECK_API polldeck_tally* polldeck_tally_new(const polldeck_set* set);
POLLDECK_API void polldeck_tally_free(polldeck_tally* tally);
POLLDECK_API const char* polldeck_tally_error(const polldeck_tally* tally);

/* Counts the messages of a file (its bytes as stored, or the file or folder
   at path, a folder's files walked as POLL walks them): in plain text every
   distinct datastring is one writer, and one already counted in an earlier
   message counts no more; in mail and message bases each writer (by From)
   has one vote, that of their latest message, settled as the figures and
   the report are asked for. POLLDECK_MALFORMED, and the count stops there,
   when a datastring names a questionnaire whose header is malformed (a
   writer's vote does so at the report); POLLDECK_UNREADABLE or
   POLLDECK_UNSUPPORTED when the file cannot be read, what was read of it
   before staying counted. */
POLLDECK_API int polldeck_tally_add(polldeck_tally* tally, const char* message, size_t size);
POLLDECK_API int polldeck_tally_add_file(polldeck_tally* tally, const char* path);

/* The questionnaires the datastrings named, in the order of their numbers:
   how many, and the number of the i-th (NULL past the last). */
POLLDECK_API size_t polldeck_tally_count(const polldeck_tally* tally);
POLLDECK_API const char* polldeck_tally_number(const polldeck_tally* tally, size_t i);

typedef enum polldeck_figure {
  POLLDECK_WRITERS = 0,        /* votes counted */
  POLLDECK_REGISTERED = 1,     /* votes with a registration tail instead of the last answer */
  POLLDECK_SHORT_VOTES = 2,    /* strings READ would call not real */
  POLLDECK_TAMPERED_VOTES = 3, /* strings with a character that names no answer */
  POLLDECK_UNKNOWN_VOTES = 4   /* strings whose questionnaire the set lacks */
} polldeck_figure;

/* A figure of the i-th questionnaire; -1 past the last. */
POLLDECK_API long long polldeck_tally_figure(const polldeck_tally* tally, size_t i,
                                             polldeck_figure figure);
/* Its questions (0 when the set lacks it), the answers of question q, and the
   votes for answer a of question q; -1 where there is no such one. */
POLLDECK_API int polldeck_tally_questions(const polldeck_tally* tally, size_t i);
POLLDECK_API int polldeck_tally_answers(const polldeck_tally* tally, size_t i, int q);
POLLDECK_API long long polldeck_tally_votes(const polldeck_tally* tally, size_t i, int q, int a);

/* POLL's results in style into *text. POLLDECK_NOT_FOUND when no message held
   a datastring, POLLDECK_MALFORMED after a count that stopped. */
POLLDECK_API int polldeck_tally_report(polldeck_tally* tally, polldeck_style style, char** text);

/* ---- What a reading said ------------------------------------------------- */

/* What the last reading call on set or tally had to say beside its result,
   as the program says it on the error console: a line each ("\n" after
   each), such as a message base read only in part; "" after none. */
POLLDECK_API const char* polldeck_set_notices(const polldeck_set* set);
POLLDECK_API const char* polldeck_tally_notices(const polldeck_tally* tally);

/* ---- Built-in questionnaires and a set's files ----------------------------- */

/* Adds the questionnaires the program ships (PD001.cfg, PD100.cfg), built
   into the library as they are stored, in place of those of the same
   numbers. */
POLLDECK_API int polldeck_set_add_builtin(polldeck_set* set);

/* The questionnaire number a file name gives, as READ opens it ("pd042.CFG"
   gives "042"), into *number. POLLDECK_BAD_NAME when name is not
   PD<three digits>.cfg. */
POLLDECK_API int polldeck_file_number(const char* name, char** number);

/* Questionnaire number's file name in the set ("PD042.cfg"); NULL when the
   set has none of that number. */
POLLDECK_API const char* polldeck_set_name(const polldeck_set* set, const char* number);
/* 1 when it is one of the built-in questionnaires, 0 when it was added; -1
   when the set has none of that number. */
POLLDECK_API int polldeck_set_builtin(const polldeck_set* set, const char* number);
/* Why it cannot be used, the program's text ("Wrong CFG file!"); NULL when
   its header is sound or the set has none of that number. */
POLLDECK_API const char* polldeck_set_problem(const polldeck_set* set, const char* number);

/* ---- The files the program writes ------------------------------------------
   Byte for byte as the polldeck program writes them: CR LF line ends, and a
   questionnaire's texts as stored (not turned into UTF-8). *file belongs to
   the caller (polldeck_free); it may hold NUL bytes, *size says how many
   bytes it has. */

/* READ's report file for profile in style. */
POLLDECK_API int polldeck_profile_file(const polldeck_profile* profile, polldeck_style style,
                                       char** file, size_t* size);

/* The report file READ writes when it ends without a profile, for the last
   failure of polldeck_read, polldeck_read_file or polldeck_mail_read on set
   (POLLDECK_NOT_FOUND, POLLDECK_MISSING). POLLDECK_NOT_FOUND and *file NULL
   when that failure writes none (a malformed header is only said on the
   console) or the last call did not fail. */
POLLDECK_API int polldeck_set_error_file(const polldeck_set* set, char** file, size_t* size);

/* The same failure as the program says it on the console, line ends and all
   ("No Polldeck datastring was found!\n"), as EDIT says it too; also for the
   last failure of polldeck_edit_file. "" when the last of those calls did
   not fail. */
POLLDECK_API const char* polldeck_set_error_console(const polldeck_set* set);

/* MAKE's file for questionnaire number with answers[q] to each question q,
   count of them, and its datastring into *datastring. The interview stops at
   the first question without a valid answer (negative, one the question
   lacks, or past count): then the status is POLLDECK_BAD_ANSWER and *file
   and *datastring hold what MAKE writes when it stops there. */
POLLDECK_API int polldeck_make_file(polldeck_set* set, const char* number, const int* answers,
                                    size_t count, char** datastring, char** file, size_t* size);

/* EDIT on a message (bytes as stored): every answers[q] that is an answer of
   question q put in, the others (negative, past count) left as they stand, as
   EDIT puts in the answers given again. *datastring is the new datastring,
   *file the file EDIT saves: a file MAKE or EDIT wrote is written anew, any
   other message keeps every byte but its answers. POLLDECK_UNPLACED when the
   datastring shows only once the message is decoded (quoted-printable mail):
   *datastring is set and *file NULL. POLLDECK_UNSUPPORTED for compressed
   bytes, which EDIT cannot rewrite in place, as the program refuses them. */
POLLDECK_API int polldeck_edit_file(polldeck_set* set, const char* message, size_t message_size,
                                    const int* answers, size_t count, char** datastring,
                                    char** file, size_t* size);

/* The answer EDIT starts question q (counted from 0) of profile's
   questionnaire with: the number the datastring gives it, -1 where its
   character names no answer of q, where the string stops before q, or where
   a registration tail stands in the last place; -1 past the last question.
   polldeck_profile_questions: how many questions the questionnaire has. */
POLLDECK_API int polldeck_profile_questions(const polldeck_profile* profile);
POLLDECK_API int polldeck_profile_choice(const polldeck_profile* profile, int q);

/* POLL's results file in style. POLLDECK_NOT_FOUND when no message held a
   datastring and POLLDECK_MALFORMED after a count that stopped, with *file
   NULL: POLL writes no results then. */
POLLDECK_API int polldeck_tally_file(polldeck_tally* tally, polldeck_style style, char** file,
                                     size_t* size);

/* Every datastring the tally met, a writer's repeated ones too. */
POLLDECK_API long long polldeck_tally_datastrings(const polldeck_tally* tally);

/* ---- Marks: where datastrings stand in a text a person reads ---------------- */

typedef struct polldeck_marks polldeck_marks;

/* The datastring of each line of text (UTF-8, lines ended by LF) that holds
   one, each line searched as READ searches a message of that one line, into
   *marks. */
POLLDECK_API int polldeck_marks_find(const char* text, size_t size, polldeck_marks** marks);
POLLDECK_API void polldeck_marks_free(polldeck_marks* marks);
POLLDECK_API size_t polldeck_marks_count(const polldeck_marks* marks);
/* The i-th mark's line (from 0), the column its marker starts in and the
   length of its prefix and answers, both in UTF-16 code units as a browser
   counts them; 0 past the last. */
POLLDECK_API size_t polldeck_marks_line(const polldeck_marks* marks, size_t i);
POLLDECK_API size_t polldeck_marks_column(const polldeck_marks* marks, size_t i);
POLLDECK_API size_t polldeck_marks_length(const polldeck_marks* marks, size_t i);
/* Its datastring ("... PD001:CADA") and questionnaire number; NULL past the
   last. */
POLLDECK_API const char* polldeck_marks_datastring(const polldeck_marks* marks, size_t i);
POLLDECK_API const char* polldeck_marks_number(const polldeck_marks* marks, size_t i);
/* 1 when its line quotes another message (its first character other than a
   blank or a tab is '>'), 0 when not, -1 past the last. */
POLLDECK_API int polldeck_marks_quoted(const polldeck_marks* marks, size_t i);

/* ---- Mail taken apart by the caller's MIME parser ----------------------------
   A caller with a MIME parser of its own (the browser page's postal-mime)
   gives each message part by part, as the parser took it apart, and reads or
   counts it as the program reads mail: which parts a reader sees, how HTML
   and format=flowed text show, and who wrote each message are decided here.
   Parts are given in the order they stand, each one followed by what it
   holds; parts are numbered from 0 in the order given. */

/* 1 when a message file's bytes are mail or a mailbox, by the program's own
   rule; 0 when not. */
POLLDECK_API int polldeck_is_mail(const char* bytes, size_t size);

/* The messages of a mailbox held in memory: how many, with the first
   capacity of them put into bounds as pairs, each message's bytes [start,
   end) after its separator line. 0 when bytes is no mailbox. */
POLLDECK_API size_t polldeck_mailbox_messages(const char* bytes, size_t size, size_t* bounds,
                                              size_t capacity);

typedef struct polldeck_mail polldeck_mail;

POLLDECK_API polldeck_mail* polldeck_mail_new(void);
POLLDECK_API void polldeck_mail_free(polldeck_mail* mail);

/* An entry of From as the parser took the field apart. */
typedef enum polldeck_from {
  POLLDECK_FROM_MAILBOX = 0, /* a mailbox's address */
  POLLDECK_FROM_GROUP = 1,   /* a group, whose own address is none */
  POLLDECK_FROM_MEMBER = 2   /* a mailbox that the group given before names */
} polldeck_from;

/* Gives the next entry of From of the message given next. */
POLLDECK_API int polldeck_mail_from(polldeck_mail* mail, polldeck_from entry, const char* address);

/* Gives a message: the file's next one when part is -1, else the one that
   part (a message/rfc822 one) holds; date is the time the parser read Date as,
   seconds since 1970, NaN when there is none or it cannot be read. Returns
   the number of the part that holds it, under which its body is given; -1
   when that part holds no message still to be given, or lies deeper than a
   reader reads. */
POLLDECK_API int polldeck_mail_message(polldeck_mail* mail, int part, double date);

/* Gives the next part of the multipart in, or the body of the message in:
   type is Content-Type's type/subtype (text/plain when empty or NULL), format
   and delsp its parameters, disposition Content-Disposition's value (each
   may be NULL). Returns the part's number; -1 when in can hold no more (it is
   no multipart or message, has its body, or a part given since stands
   outside it) or the part lies deeper than a reader reads. */
POLLDECK_API int polldeck_mail_part(polldeck_mail* mail, int in, const char* type,
                                    const char* format, const char* delsp, const char* disposition);

/* What a reader reads of the mail given, in turn: how many, with the first
   capacity of them put into parts. polldeck_mail_contents: the parts whose
   content a reader sees, to be given with polldeck_mail_content.
   polldeck_mail_unread: the message/rfc822 parts whose message a reader
   would see but which is not given yet; give each its message (or nothing,
   when the parser cannot read it) and ask again. */
POLLDECK_API size_t polldeck_mail_contents(const polldeck_mail* mail, int* parts, size_t capacity);
POLLDECK_API size_t polldeck_mail_unread(const polldeck_mail* mail, int* parts, size_t capacity);

/* Gives part's content, decoded from its transfer encoding. */
POLLDECK_API int polldeck_mail_content(polldeck_mail* mail, int part, const char* bytes,
                                       size_t size);

/* How many messages a reader sees in the mail (a digest's are messages of
   their own). */
POLLDECK_API size_t polldeck_mail_shown(const polldeck_mail* mail);

/* READ of the mail, as polldeck_read of a message. */
POLLDECK_API int polldeck_mail_read(polldeck_set* set, const polldeck_mail* mail,
                                    polldeck_profile** profile);

/* Counts the mail's messages into tally as POLL counts mail: one vote per
   sender, their latest message's (a message without a sender counts as a
   plain message's datastring does). */
POLLDECK_API int polldeck_tally_add_mail(polldeck_tally* tally, const polldeck_mail* mail);

#ifdef __cplusplus
}
#endif

#endif
