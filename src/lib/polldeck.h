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
  POLLDECK_UNSUPPORTED = 9 /* a kind of message this library cannot read here (no module) */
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
   as READ uses it, with the file names right after it ("quest/"). A file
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

#ifdef __cplusplus
}
#endif

#endif
