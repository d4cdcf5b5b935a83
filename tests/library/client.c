/* A small program of a library user's: what READ and POLL write, through
   libpolldeck.

     client read FOLDER MESSAGE STYLE          READ's report
     client poll FOLDER STYLE MESSAGE...       POLL's results
     client figures FOLDER MESSAGE...          POLL's counts, one line each

   STYLE is ANSI, NOANSI, MAIL, HTML or CSV. Failures are printed with the
   library's message and end with status 1, or 3 for a kind of message the
   library refuses (tests/faces/run reads them so). */
#include <polldeck.h>
#include <stdio.h>
#include <string.h>

/* Loads a questionnaire folder into a set and runs one of three commands on it, printing the
   result to standard output. A read goes through a profile, while poll and figures both get their
   tally from count. main owns the set, and the command functions free the profile, tally and text
   they obtain. The exit status is 0 on success, 1 when the library reports a failure and 2 for a
   wrong command line. */
static int styleNamed(const char* word, polldeck_style* style) {
  /* A word's position is cast to the style, so "CSV" at 4 becomes style 4 and the order must
     follow the enum. */
  static const char* const names[] = {"NOANSI", "ANSI", "MAIL", "HTML", "CSV"};
  for (int i = 0; i < 5; ++i)
    if (strcmp(word, names[i]) == 0) {
      *style = (polldeck_style)i;
      return 1;
    }
  return 0;
}

static int failed(int status, const char* message) {
  fprintf(stderr, "%s: %s\n", polldeck_status_text(status), message);
  return status == POLLDECK_UNSUPPORTED ? 3 : 1;
}

static int readMessage(polldeck_set* set, const char* path, polldeck_style style) {
  polldeck_profile* profile = NULL;
  int status = polldeck_read_file(set, path, &profile);
  if (status != POLLDECK_OK) return failed(status, polldeck_set_error(set));
  char* text = NULL;
  status = polldeck_profile_report(profile, style, &text);
  /* Freed before the status is looked at, so both outcomes release it. The text is a separate
     string and stays valid. */
  polldeck_profile_free(profile);
  if (status != POLLDECK_OK) return failed(status, "report");
  fputs(text, stdout);
  polldeck_free(text);
  return 0;
}

/* The tally of the messages at paths; NULL, with the status to end with in
   *result, when one cannot be counted. */
static polldeck_tally* count(polldeck_set* set, int n, char** paths, int* result) {
  polldeck_tally* tally = polldeck_tally_new(set);
  *result = 1;
  for (int i = 0; tally && i < n; ++i) {
    int status = polldeck_tally_add_file(tally, paths[i]);
    if (status != POLLDECK_OK) {
      *result = failed(status, polldeck_tally_error(tally));
      polldeck_tally_free(tally);
      return NULL;
    }
  }
  return tally;
}

static int poll(polldeck_set* set, polldeck_style style, int n, char** paths) {
  int result;
  polldeck_tally* tally = count(set, n, paths, &result);
  if (!tally) return result;
  char* text = NULL;
  int status = polldeck_tally_report(tally, style, &text);
  result = status == POLLDECK_OK ? 0 : failed(status, polldeck_tally_error(tally));
  if (status == POLLDECK_OK) fputs(text, stdout);
  polldeck_free(text);
  polldeck_tally_free(tally);
  return result;
}

static int figures(polldeck_set* set, int n, char** paths) {
  int result;
  polldeck_tally* tally = count(set, n, paths, &result);
  if (!tally) return result;
  for (size_t i = 0; i < polldeck_tally_count(tally); ++i) {
    printf("%s writers %lld\n", polldeck_tally_number(tally, i),
           polldeck_tally_figure(tally, i, POLLDECK_WRITERS));
    for (int q = 0; q < polldeck_tally_questions(tally, i); ++q)
      for (int a = 0; a < polldeck_tally_answers(tally, i, q); ++a)
        printf("%d.%d %lld\n", q + 1, a, polldeck_tally_votes(tally, i, q, a));
  }
  polldeck_tally_free(tally);
  return 0;
}

int main(int argc, char** argv) {
  polldeck_style style = POLLDECK_STYLE_NOANSI;
  /* The argument count is tested first, so argv[4] is read only when it exists. A match also fills
     in style. */
  int reading = argc == 5 && strcmp(argv[1], "read") == 0 && styleNamed(argv[4], &style);
  int polling = argc >= 5 && strcmp(argv[1], "poll") == 0 && styleNamed(argv[3], &style);
  int counting = argc >= 4 && strcmp(argv[1], "figures") == 0;
  if (!reading && !polling && !counting) {
    fputs("usage: client read FOLDER MESSAGE STYLE | poll FOLDER STYLE MESSAGE... | "
          "figures FOLDER MESSAGE...\n", stderr);
    return 2;
  }
  polldeck_set* set = polldeck_set_new();
  if (!set) return failed(POLLDECK_NO_MEMORY, "");
  int status = polldeck_set_load_folder(set, argv[2]);
  /* For "poll FOLDER CSV a b" argc is 6, so two paths are passed, starting at argv[4]. */
  int result = status != POLLDECK_OK ? failed(status, polldeck_set_error(set))
               : reading             ? readMessage(set, argv[3], style)
               : polling             ? poll(set, style, argc - 4, argv + 4)
                                     : figures(set, argc - 3, argv + 3);
  polldeck_set_free(set);
  return result;
}
