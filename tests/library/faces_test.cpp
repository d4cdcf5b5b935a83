// What the page, the npm package and the extension take from libpolldeck
// beside the profile's data: the built-in questionnaires, the very files the
// program writes, where datastrings stand in a page's text, and mail taken
// apart by another MIME parser, read and counted as the program reads mail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dostext.h"
#include "lib/polldeck.h"
#include "support.h"

namespace {

// Goes into the tests twice over, as PD002.cfg in the scratch folder and as the same bytes in the
// library's set, so that program and library answer from equal questionnaires. Its two questions
// are what the short answer lists below are written for.
const std::string kAgeSmoke = ageSmokeQuestionnaire("002");
// polldeck_set_add refuses this as POLLDECK_MALFORMED but keeps an entry for its number, so a
// later "... PD003:" string fails as malformed and not as missing. Tests add it after the
// comparisons that need only sound questionnaires.
const std::string kBroken = "/003-002/0006@\nbroken\n";

using SetPtr = std::unique_ptr<polldeck_set, decltype(&polldeck_set_free)>;
using ProfilePtr = std::unique_ptr<polldeck_profile, decltype(&polldeck_profile_free)>;
using TallyPtr = std::unique_ptr<polldeck_tally, decltype(&polldeck_tally_free)>;
using MarksPtr = std::unique_ptr<polldeck_marks, decltype(&polldeck_marks_free)>;
using MailPtr = std::unique_ptr<polldeck_mail, decltype(&polldeck_mail_free)>;

// The built-in questionnaires and the age-and-smoking one, as the page holds
// them once the user added it.
SetPtr builtinSet() {
  // EXPECT and not ASSERT in this function: a failing ASSERT returns without a value, which does
  // not compile where a SetPtr has to be returned.
  SetPtr set(polldeck_set_new(), polldeck_set_free);
  EXPECT_EQ(POLLDECK_OK, polldeck_set_add_builtin(set.get()));
  EXPECT_EQ(POLLDECK_OK,
            polldeck_set_add(set.get(), "PD002.cfg", kAgeSmoke.data(), kAgeSmoke.size()));
  return set;
}

// Takes over a text the library allocated: the copy is made first, then the library's own
// polldeck_free releases it. NULL becomes "<null>", since a std::string cannot be built from a
// null pointer, and a comparison then fails with a readable value.
std::string taken(char* text) {
  std::string copy = text ? text : "<null>";
  polldeck_free(text);
  return copy;
}

// As taken(), but with the length the library gave, so that a zero byte in the file would not cut
// the copy short.
std::string takenFile(char* file, size_t size) {
  std::string copy = file ? std::string(file, size) : "<null>";
  polldeck_free(file);
  return copy;
}

// The shipped questionnaires and the age-and-smoking one in questionnaires/
// of a scratch folder that is the working folder while it lives, so that the
// program names files as a set of built-in ones does.
struct WorkingFolder {
  // The working folder belongs to the whole process, so a test holds one WorkingFolder at a time.
  // The old path is remembered before the body changes it.
  WorkingFolder() : saved(std::filesystem::current_path()) {
    std::filesystem::create_directory(dir.file("questionnaires"));
    for (const char* name : {"PD001.cfg", "PD100.cfg"})
      std::filesystem::copy_file(sourcePath("questionnaires/") + name,
                                 dir.file("questionnaires/") + name);
    // The very bytes builtinSet() adds under the same name; if the two differed, the byte
    // comparisons would compare different questionnaires.
    dir.write("questionnaires/PD002.cfg", kAgeSmoke);
    // From here on relative names such as message.txt mean files in the scratch folder, which is
    // why the tests pass bare names to the program and read the results through dir.
    std::filesystem::current_path(dir.root);
  }
  // A destructor's body runs before the members are destroyed, so the process has left the scratch
  // folder by the time dir goes.
  ~WorkingFolder() { std::filesystem::current_path(saved); }

  ScratchDir dir;
  std::filesystem::path saved;
};

// The bytes come unconverted, because the tests compare whole files byte for byte. A file that
// cannot be read fails the test under its name, but the caller still goes on with what was read.
std::string shipped(const std::string& relative) {
  std::string bytes;
  EXPECT_TRUE(readRawFile(sourcePath(relative), bytes)) << relative;
  return bytes;
}

// One choice in both its forms: the value the library takes and the word the program takes on its
// command line, so that a loop can drive both alike.
struct StyleWord {
  polldeck_style style;
  const char* word;
};
// The styles READ is compared in. HTML and CSV are compared for POLL only, in a list of that
// test's own.
const StyleWord kReadStyles[] = {{POLLDECK_STYLE_ANSI, "ANSI"},
                                 {POLLDECK_STYLE_MAIL, "MAIL"},
                                 {POLLDECK_STYLE_NOANSI, "NOANSI"}};

}  // namespace

// The steps build on one set and their order matters: the built-in 001 is replaced, a broken 003
// is added, and the built-in ones are then added again over both.
TEST(LibraryBuiltin, TheShippedQuestionnairesAndTheUsersInTheirPlace) {
  SetPtr set(polldeck_set_new(), polldeck_set_free);
  ASSERT_EQ(POLLDECK_OK, polldeck_set_add_builtin(set.get()));
  ASSERT_EQ(2u, polldeck_set_count(set.get()));
  EXPECT_STREQ("001", polldeck_set_number(set.get(), 0));
  EXPECT_STREQ("PD100.cfg", polldeck_set_name(set.get(), "100"));
  EXPECT_EQ(16, polldeck_set_questions(set.get(), "001"));
  EXPECT_EQ(1, polldeck_set_builtin(set.get(), "001"));
  // No problem text means the questionnaire can be used; the broken 003 below has one.
  EXPECT_EQ(nullptr, polldeck_set_problem(set.get(), "001"));
  // Stored bytes are read as a file is, under the name READ opens.
  std::string mine = kAgeSmoke + "\x1a/junk@";
  // The name alone puts these bytes under 001, in small letters too. What follows the Ctrl-Z is
  // not read, so two questions are found and not an error.
  ASSERT_EQ(POLLDECK_OK, polldeck_set_add(set.get(), "pd001.cfg", mine.data(), mine.size()));
  EXPECT_STREQ("PD001.cfg", polldeck_set_name(set.get(), "001"));
  EXPECT_EQ(0, polldeck_set_builtin(set.get(), "001"));
  EXPECT_EQ(2, polldeck_set_questions(set.get(), "001"));
  EXPECT_EQ(POLLDECK_MALFORMED,
            polldeck_set_add(set.get(), "PD003.cfg", kBroken.data(), kBroken.size()));
  EXPECT_STREQ("Wrong CFG file!", polldeck_set_problem(set.get(), "003"));
  // Three answers are possible: 1 for a built-in questionnaire, 0 for one the user added, and -1
  // for a number the set does not hold.
  EXPECT_EQ(-1, polldeck_set_builtin(set.get(), "004"));
  EXPECT_EQ(nullptr, polldeck_set_name(set.get(), "004"));
  // Adding them again puts the shipped 001 back.
  ASSERT_EQ(POLLDECK_OK, polldeck_set_add_builtin(set.get()));
  EXPECT_EQ(16, polldeck_set_questions(set.get(), "001"));
  // 001, 100 and 003. Adding the built-in ones again replaces by number and makes no duplicates,
  // and the failed 003 still counts as an entry.
  EXPECT_EQ(3u, polldeck_set_count(set.get()));
}

// The whole name has to fit: PD in either letter case, exactly three digits, then .cfg and nothing
// after it. Two digits, four digits or a letter among them give POLLDECK_BAD_NAME.
TEST(LibraryBuiltin, FileNamesGiveTheirNumber) {
  struct Case {
    const char* name;
    const char* number;  // nullptr: no questionnaire file name
  } cases[] = {
      {"PD001.cfg", "001"},       {"pd042.CFG", "042"},    {"Pd999.Cfg", "999"},
      {"PD01.cfg", nullptr},      {"PD0011.cfg", nullptr}, {"PDab1.cfg", nullptr},
      {"PD001.cfg.txt", nullptr}, {"XD001.cfg", nullptr},  {"", nullptr},
  };
  for (const Case& c : cases) {
    char* number = nullptr;
    int status = polldeck_file_number(c.name, &number);
    EXPECT_EQ(c.number ? POLLDECK_OK : POLLDECK_BAD_NAME, status) << c.name;
    // The number is taken, and so freed, only where the call succeeded.
    if (c.number) {
      EXPECT_EQ(c.number, taken(number)) << c.name;
    }
  }
}

// Each message is read twice, by the program into report.txt and by the library from memory, and
// the two files must agree to the byte. That includes the files READ writes for two of its
// failures.
TEST(LibraryFiles, ReadGivesTheProgramsReportFile) {
  WorkingFolder work;
  SetPtr set = builtinSet();
  struct Case {
    const char* what;
    std::string message;
    // What polldeck_read returns. A short string and one with a letter beyond the answers are
    // still POLLDECK_OK; only a missing datastring or questionnaire fails here.
    int status;
  } cases[] = {
      {"example", shipped("examples/message.txt"), POLLDECK_OK},
      {"old format", shipped("examples/old-message.txt"), POLLDECK_OK},
      {"short", "... PD001:CADA\n", POLLDECK_OK},
      {"tampered", "... PD001:CADADBDAACKCBBBZ\n", POLLDECK_OK},
      {"registered", "Hi\r\n... PD002:B0AB12\r\n", POLLDECK_OK},
      {"no datastring", "Nothing here.\n", POLLDECK_NOT_FOUND},
      {"missing questionnaire", "... PD007:AB\n", POLLDECK_MISSING},
  };
  for (const Case& c : cases) {
    work.dir.write("message.txt", c.message);
    for (const StyleWord& style : kReadStyles) {
      SCOPED_TRACE(std::string(c.what) + " " + style.word);
      // Without this a run that wrote nothing would be compared with the report of the style
      // before it.
      std::filesystem::remove(work.dir.file("report.txt"));
      runInProcess({"READ", "questionnaires/", "message.txt", "report.txt", style.word});
      polldeck_profile* raw = nullptr;
      ASSERT_EQ(c.status, polldeck_read(set.get(), c.message.data(), c.message.size(), &raw));
      // Stays empty after a failed read, which the choice below relies on; a unique_ptr does not
      // call its deleter for a null pointer.
      ProfilePtr profile(raw, polldeck_profile_free);
      char* file = nullptr;
      size_t size = 0;
      // A failed read leaves no profile, so the file comes from the set, which remembers its last
      // failure. It has to be fetched before another read on that set. It takes no style, and yet
      // must match READ's file in each of the three.
      ASSERT_EQ(POLLDECK_OK, profile
                                 ? polldeck_profile_file(profile.get(), style.style, &file, &size)
                                 : polldeck_set_error_file(set.get(), &file, &size));
      EXPECT_EQ(work.dir.read("report.txt"), takenFile(file, size));
    }
  }
  // A malformed header is only said on the console: READ writes no file, and
  // a read that worked leaves no failure's file behind.
  work.dir.write("questionnaires/PD003.cfg", kBroken);
  // The set gets the broken questionnaire as well as the folder, so that both sides fail for the
  // same reason.
  ASSERT_EQ(POLLDECK_MALFORMED,
            polldeck_set_add(set.get(), "PD003.cfg", kBroken.data(), kBroken.size()));
  work.dir.write("message.txt", "... PD003:AB\n");
  std::filesystem::remove(work.dir.file("report.txt"));
  RunResult native = runInProcess({"READ", "questionnaires/", "message.txt", "report.txt", "x"});
  EXPECT_FALSE(work.dir.exists("report.txt"));
  polldeck_profile* none = nullptr;
  EXPECT_EQ(POLLDECK_MALFORMED, polldeck_read(set.get(), "... PD003:AB\n", 13, &none));
  // polldeck_set_error gives the message without the line end the program prints after it.
  EXPECT_EQ(native.err, std::string(polldeck_set_error(set.get())) + "\n");
  char* file = nullptr;
  size_t size = 0;
  // Here POLLDECK_NOT_FOUND is about the file: the last failure is one for which READ writes none,
  // and the pointer stays null.
  EXPECT_EQ(POLLDECK_NOT_FOUND, polldeck_set_error_file(set.get(), &file, &size));
  EXPECT_EQ(nullptr, file);
  // A failure that does have a file comes first, then a read that works. Only in this order does
  // the last check show that success clears the earlier failure.
  ASSERT_EQ(POLLDECK_NOT_FOUND, polldeck_read(set.get(), "x", 1, &none));
  ASSERT_EQ(POLLDECK_OK, polldeck_read(set.get(), "... PD002:AB", 12, &none));
  polldeck_profile_free(none);
  EXPECT_EQ(POLLDECK_NOT_FOUND, polldeck_set_error_file(set.get(), &file, &size));
}

// The program is given its replies as typed lines and the library the same answers as numbers; the
// datastring and the whole file must agree, also when the interview is broken off.
TEST(LibraryFiles, MakeGivesTheProgramsFileAsFarAsTheAnswersGo) {
  WorkingFolder work;
  SetPtr set = builtinSet();
  struct Case {
    const char* number;
    // Counted from 0, one for each question in order. A number the question does not take, -1
    // included, ends the interview there: in {-1, 0} the 0 is not used.
    std::vector<int> answers;
    const char* replies;
    int status;
    // An answer's letter is counted from A: 0 gives A, 4 gives E and 11 gives L. So 1, 0, 2, 3
    // begins BACD.
    const char* datastring;
  } cases[] = {
      {"001",
       {1, 0, 2, 3, 1, 0, 1, 2, 2, 1, 11, 1, 0, 2, 0, 4},
       "1\n0\n2\n3\n1\n0\n1\n2\n2\n1\n11\n1\n0\n2\n0\n4\n",
       POLLDECK_OK,
       "... PD001:BACDBABCCBLBACAE"},
      // The interview stops at the first question without an answer it takes.
      {"002", {1, 7}, "1\n", POLLDECK_BAD_ANSWER, "... PD002:B"},
      {"002", {1}, "1\n", POLLDECK_BAD_ANSWER, "... PD002:B"},
      {"002", {-1, 0}, "", POLLDECK_BAD_ANSWER, "... PD002:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.datastring);
    // Into a new file, where a broken-off interview leaves what it was given.
    std::filesystem::remove(work.dir.file("made.txt"));
    runInProcess({"MAKE", std::string("questionnaires/PD") + c.number + ".cfg", "made.txt"},
                 c.replies);
    char* datastring = nullptr;
    char* file = nullptr;
    size_t size = 0;
    // POLLDECK_BAD_ANSWER still hands out a datastring and a file, holding the answers up to the
    // stop. A questionnaire that is not in the set, as below, gives no file.
    EXPECT_EQ(c.status, polldeck_make_file(set.get(), c.number, c.answers.data(), c.answers.size(),
                                           &datastring, &file, &size));
    EXPECT_EQ(c.datastring, taken(datastring));
    EXPECT_EQ(work.dir.read("made.txt"), takenFile(file, size));
  }
  char* datastring = nullptr;
  char* file = nullptr;
  size_t size = 0;
  EXPECT_EQ(POLLDECK_MISSING,
            polldeck_make_file(set.get(), "005", nullptr, 0, &datastring, &file, &size));
  EXPECT_EQ(nullptr, file);
}

// Each case is checked from three sides: the answers read from the string, the new datastring, and
// the message file as the program saves it.
TEST(LibraryFiles, EditGivesTheProgramsFileAndStartsFromTheStringsAnswers) {
  WorkingFolder work;
  SetPtr set = builtinSet();
  struct Case {
    const char* what;
    std::string message;
    // A question's number counted from 1, its new answer counted from 0, then n. "7, 2, n" changes
    // the seventh letter from D to C: CADADBD becomes CADADBC.
    const char* replies;
    // -1 leaves what stands at that place, so {0, -1} turns B0XY-12 into A0XY-12. Where the string
    // has ended there is nothing to leave and A is filled in: CA with {2, 0, -1, 3} becomes CAAD.
    // The list may be shorter than the questionnaire.
    std::vector<int> answers;
    std::vector<int> found;  // what EDIT starts from
    const char* datastring;
  } cases[] = {
      {"one answer",
       "x\n... PD001:CADADBDAACKCBBBA\n",
       "7\n2\nn\n",
       {2, 0, 3, 0, 3, 1, 2, 0, 0, 2, 10, 2, 1, 1, 1, 0},
       {2, 0, 3, 0, 3, 1, 3, 0, 0, 2, 10, 2, 1, 1, 1, 0},
       "... PD001:CADADBCAACKCBBBA"},
      {"registration kept",
       "... PD002:B0XY-12\r\n",
       "1\n0\nn\n",
       {0, -1},
       {1, -1},
       "... PD002:A0XY-12"},
      {"registration answered",
       "... PD002:B0XY-12\r\n",
       "2\n1\nn\n",
       {1, 1},
       {1, -1},
       "... PD002:BBXY-12"},
      {"short string padded",
       "... PD001:CA\n",
       "4\n3\nn\n",
       {2, 0, -1, 3},
       {2, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
       "... PD001:CAAD"},
      {"a tampered answer", "... PD002:AZ\r\n", "2\n1\nn\n", {-1, 1}, {0, -1}, "... PD002:AB"},
      {"a datastring file",
       banner() + "Your new Polldeck datastring:\n\n... PD002:BA\n\n",
       "2\n1\nn\n",
       {1, 1},
       {1, 0},
       "... PD002:BB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // EDIT changes this file in place, so it is written anew for each case; the library works from
    // the bytes in c.message, which stay as they were.
    work.dir.write("edit.txt", c.message);
    runInProcess({"EDIT", "questionnaires/", "edit.txt"}, c.replies);
    polldeck_profile* raw = nullptr;
    ASSERT_EQ(POLLDECK_OK, polldeck_read(set.get(), c.message.data(), c.message.size(), &raw));
    ProfilePtr profile(raw, polldeck_profile_free);
    std::vector<int> found;
    // The count comes from the questionnaire and not from the string: CA alone gives sixteen
    // entries, the last fourteen of them -1. A 0 in a question's place, or a letter beyond its
    // answers, reads as -1 too.
    for (int q = 0; q < polldeck_profile_questions(profile.get()); ++q)
      found.push_back(polldeck_profile_choice(profile.get(), q));
    EXPECT_EQ(c.found, found);
    // One past the last question gives -1 as well, so a caller cannot tell it from an unanswered
    // question by this value.
    EXPECT_EQ(-1, polldeck_profile_choice(profile.get(), static_cast<int>(found.size())));
    char* datastring = nullptr;
    char* file = nullptr;
    size_t size = 0;
    ASSERT_EQ(POLLDECK_OK,
              polldeck_edit_file(set.get(), c.message.data(), c.message.size(), c.answers.data(),
                                 c.answers.size(), &datastring, &file, &size));
    EXPECT_EQ(c.datastring, taken(datastring));
    // The very bytes the program saves: a message with only its answers
    // changed where they stand, a datastring file written anew.
    EXPECT_EQ(work.dir.read("edit.txt"), takenFile(file, size));
  }
}

// EDIT says why it cannot start on the console: the texts a face shows.
TEST(LibraryFiles, FailuresAsTheConsoleSaysThem) {
  WorkingFolder work;
  SetPtr set = builtinSet();
  // The two ways to fail before the first question: no datastring at all, and one whose
  // questionnaire neither the folder nor the set has.
  for (std::string message : {"nothing\n", "... PD009:AB\n"}) {
    SCOPED_TRACE(message);
    work.dir.write("edit.txt", message);
    RunResult native = runInProcess({"EDIT", "questionnaires/", "edit.txt"});
    EXPECT_EQ(1, native.status);
    polldeck_profile* none = nullptr;
    EXPECT_NE(POLLDECK_OK, polldeck_read(set.get(), message.data(), message.size(), &none));
    // Compared without adding anything: unlike polldeck_set_error, this text already has the
    // console's line ends.
    EXPECT_EQ(native.err, polldeck_set_error_console(set.get()));
    char* datastring = nullptr;
    char* file = nullptr;
    size_t size = 0;
    polldeck_set_add_builtin(set.get());
    EXPECT_NE(POLLDECK_OK, polldeck_edit_file(set.get(), message.data(), message.size(), nullptr, 0,
                                              &datastring, &file, &size));
    EXPECT_EQ(native.err, polldeck_set_error_console(set.get()));
    EXPECT_EQ(nullptr, file);
  }
  polldeck_profile* raw = nullptr;
  ASSERT_EQ(POLLDECK_OK, polldeck_read(set.get(), "... PD001:CA", 12, &raw));
  polldeck_profile_free(raw);
  // After a read that worked the text is empty, not null, so a caller can show it without a test.
  EXPECT_STREQ("", polldeck_set_error_console(set.get()));
}

// Letter case does not matter, and a word that names no style, an empty one and NULL all give
// NOANSI, so the function has no failure to report.
TEST(LibraryFiles, StyleWordsAsTheCommandLineTakesThem) {
  const struct {
    const char* word;
    polldeck_style style;
  } cases[] = {
      {"ANSI", POLLDECK_STYLE_ANSI},     {"mail", POLLDECK_STYLE_MAIL},
      {"Html", POLLDECK_STYLE_HTML},     {"csv", POLLDECK_STYLE_CSV},
      {"NOANSI", POLLDECK_STYLE_NOANSI}, {"plain", POLLDECK_STYLE_NOANSI},
      {"", POLLDECK_STYLE_NOANSI},       {nullptr, POLLDECK_STYLE_NOANSI},
  };
  // A null word is tested before printing, since a null char pointer must not be sent to a stream.
  for (const auto& c : cases)
    EXPECT_EQ(c.style, polldeck_style_named(c.word)) << (c.word ? c.word : "NULL");
}

TEST(LibraryFiles, PollGivesTheProgramsResultsFile) {
  WorkingFolder work;
  SetPtr set = builtinSet();
  // Between them: a shipped message area, a string given twice, one whose questionnaire is
  // missing, a registered one and a short one. None of these stops the count.
  const std::string messages[] = {
      shipped("examples/echo-area.txt"),
      "... PD002:BA\n... PD002:AB\n... PD002:BA\n... PD007:AA\n",
      "... PD002:B0REG\n... PD001:CA\n",
  };
  // One tally serves all five styles, so writing a results file must leave the counts as they are;
  // the program counts afresh in each run.
  TallyPtr tally(polldeck_tally_new(set.get()), polldeck_tally_free);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < std::size(messages); ++i) {
    names.push_back("m" + std::to_string(i) + ".txt");
    work.dir.write(names.back(), messages[i]);
    // Added in the order in which the names go to the program, so both sides meet the datastrings
    // in the same sequence.
    ASSERT_EQ(POLLDECK_OK, polldeck_tally_add(tally.get(), messages[i].data(), messages[i].size()));
  }
  const StyleWord styles[] = {{POLLDECK_STYLE_NOANSI, "NOANSI"},
                              {POLLDECK_STYLE_MAIL, "MAIL"},
                              {POLLDECK_STYLE_ANSI, "ANSI"},
                              {POLLDECK_STYLE_HTML, "HTML"},
                              {POLLDECK_STYLE_CSV, "CSV"}};
  for (const StyleWord& style : styles) {
    SCOPED_TRACE(style.word);
    std::vector<std::string> args{"POLL", "questionnaires/", "results.txt", style.word};
    args.insert(args.end(), names.begin(), names.end());
    runInProcess(args);
    char* file = nullptr;
    size_t size = 0;
    ASSERT_EQ(POLLDECK_OK, polldeck_tally_file(tally.get(), style.style, &file, &size));
    EXPECT_EQ(work.dir.read("results.txt"), takenFile(file, size));
  }
  // The second message's BA twice counts once among the writers, not among
  // the datastrings met.
  EXPECT_LT(polldeck_tally_figure(tally.get(), 1, POLLDECK_WRITERS) + 0,
            polldeck_tally_datastrings(tally.get()));

  // With no datastring POLL only says so, and a malformed header stops the
  // count: no results file either way.
  work.dir.write("none.txt", "no strings\n");
  // The loop above left a results file, which would make the check that none is written fail.
  std::filesystem::remove(work.dir.file("results.txt"));
  runInProcess({"POLL", "questionnaires/", "results.txt", "NOANSI", "none.txt"});
  TallyPtr none(polldeck_tally_new(set.get()), polldeck_tally_free);
  polldeck_tally_add(none.get(), "no strings\n", 11);
  char* file = nullptr;
  size_t size = 0;
  EXPECT_EQ(POLLDECK_NOT_FOUND,
            polldeck_tally_file(none.get(), POLLDECK_STYLE_NOANSI, &file, &size));
  EXPECT_FALSE(work.dir.exists("results.txt"));
  EXPECT_EQ(nullptr, file);
  // Added only now, because the set is shared with the comparisons above.
  polldeck_set_add(set.get(), "PD003.cfg", kBroken.data(), kBroken.size());
  TallyPtr broken(polldeck_tally_new(set.get()), polldeck_tally_free);
  // The sound PD002 string before the broken one does not save the tally: the failure stays with
  // it, and asking for its file gives the same status.
  EXPECT_EQ(POLLDECK_MALFORMED,
            polldeck_tally_add(broken.get(), "... PD002:BA\n... PD003:AB\n", 26));
  EXPECT_EQ(POLLDECK_MALFORMED,
            polldeck_tally_file(broken.get(), POLLDECK_STYLE_NOANSI, &file, &size));
  EXPECT_EQ(nullptr, file);
}

// A mark says where a line's datastring stands, so that a page can find it in its own text. A text
// without one is no failure: the call succeeds with a count of 0.
TEST(LibraryMarks, EachLinesDatastringWhereABrowserFindsIt) {
  struct Case {
    const char* what;
    std::string text;
    // Lines and columns count from 0, columns and lengths in UTF-16 code units and not in bytes.
    // In the non-ASCII case the characters before the string take 1, 2 and 1 units, which gives
    // column 4, though they are 7 bytes.
    std::size_t line, column, length;
    const char* datastring;  // empty: none
    // 1 where '>' is the first thing on the line apart from spaces. The column is still counted
    // from the line's start: " > " puts the string at 3.
    int quoted;
  } cases[] = {
      {"alone", "... PD001:CADA", 0, 0, 14, "... PD001:CADA", 0},
      {"after words, before a signature", "Me: ... PD001:CA -- Bo", 0, 4, 12, "... PD001:CA", 0},
      {"on a later line", "Hi\nthere\n  ... PD100:AB\n", 2, 2, 12, "... PD100:AB", 0},
      {"quoted", "Bo wrote:\n > ... PD001:CADA\nme", 1, 3, 14, "... PD001:CADA", 1},
      {"a '>' later in the line quotes nothing", "a > ... PD001:B", 0, 4, 11, "... PD001:B", 0},
      // Two-byte and four-byte characters before it: one and two code units.
      {"after non-ASCII text", "\xc3\xa9\xf0\x9f\x98\x80 ... PD001:C", 0, 4, 11, "... PD001:C", 0},
      {"the line's first marker counts", "... PD001:A ... PD002:B", 0, 0, 11, "... PD001:A", 0},
      {"version 1.00", "x ... Polldeck1.00:ABC", 0, 2, 20, "... Polldeck1.00:ABC", 0},
      {"000 falls back to version 1.00", "... PD000:A ... Polldeck1.00:AB", 0, 12, 19,
       "... Polldeck1.00:AB", 0},
      {"markup stays text", "<b>\n... PD001:CA\"</b>", 1, 0, 17, "... PD001:CA\"</b>", 0},
      {"letters instead of digits", "... PDabc:A", 0, 0, 0, "", 0},
      {"number 000 alone", "... PD000:AB", 0, 0, 0, "", 0},
      {"empty", "", 0, 0, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    polldeck_marks* raw = nullptr;
    ASSERT_EQ(POLLDECK_OK, polldeck_marks_find(c.text.data(), c.text.size(), &raw));
    MarksPtr marks(raw, polldeck_marks_free);
    if (!*c.datastring) {
      EXPECT_EQ(0u, polldeck_marks_count(marks.get()));
      continue;
    }
    ASSERT_EQ(1u, polldeck_marks_count(marks.get()));
    EXPECT_EQ(c.line, polldeck_marks_line(marks.get(), 0));
    EXPECT_EQ(c.column, polldeck_marks_column(marks.get(), 0));
    EXPECT_EQ(c.length, polldeck_marks_length(marks.get(), 0));
    EXPECT_STREQ(c.datastring, polldeck_marks_datastring(marks.get(), 0));
    EXPECT_EQ(c.quoted, polldeck_marks_quoted(marks.get(), 0));
    // An index past the last mark is answered with null or -1, the latter distinct from both
    // values quoted can have.
    EXPECT_EQ(nullptr, polldeck_marks_datastring(marks.get(), 1));
    EXPECT_EQ(-1, polldeck_marks_quoted(marks.get(), 1));
  }
}

TEST(LibraryMarks, EveryLineOnItsOwnAndNoTextEndsEarly) {
  // A Ctrl-Z ends a message file, but a page's text goes on past it.
  std::string text = "... PD001:A\n\x1a\n> ... PD001:BB\n... PD100:CCC";
  polldeck_marks* raw = nullptr;
  ASSERT_EQ(POLLDECK_OK, polldeck_marks_find(text.data(), text.size(), &raw));
  MarksPtr marks(raw, polldeck_marks_free);
  ASSERT_EQ(3u, polldeck_marks_count(marks.get()));
  EXPECT_EQ(0u, polldeck_marks_line(marks.get(), 0));
  EXPECT_EQ(2u, polldeck_marks_line(marks.get(), 1));
  EXPECT_EQ(1, polldeck_marks_quoted(marks.get(), 1));
  EXPECT_EQ(3u, polldeck_marks_line(marks.get(), 2));
  EXPECT_STREQ("100", polldeck_marks_number(marks.get(), 2));
  // A null text with a length is refused, whereas an empty text is merely one without marks. The
  // list found before still belongs to marks, not to raw.
  EXPECT_EQ(POLLDECK_INVALID, polldeck_marks_find(nullptr, 1, &raw));
}

TEST(LibraryMail, MailAndMailboxesAreToldByTheProgramsRule) {
  struct Case {
    const char* what;
    std::string bytes;
    int mail;
    // Start and end offsets in pairs, the end exclusive. The "From " line of 42 bytes is left out,
    // so the first message is 42 to 65; the blank line at 65 and the next 42-byte line bring the
    // second to 108.
    std::vector<size_t> bounds;  // of a mailbox's messages
  } cases[] = {
      {"plain text", "Hi\n... PD001:CA\n", 0, {}},
      {"a MIME header block", "MIME-Version: 1.0\nFrom: a@b.example\n\nHi\n", 1, {}},
      {"a mailbox",
       "From a@b.example Mon Mar 13 08:00:00 2023\nFrom: a@b.example\n\none\n\n"
       "From c@d.example Mon Mar 13 09:00:00 2023\nFrom: c@d.example\n\ntwo\n",
       1,
       {42, 65, 108, 131}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.mail, polldeck_is_mail(c.bytes.data(), c.bytes.size()));
    // Called twice: with no room it only tells the count, then it fills a buffer of two offsets
    // for each message. A single mail that is no mailbox has a count of 0.
    size_t count = polldeck_mailbox_messages(c.bytes.data(), c.bytes.size(), nullptr, 0);
    std::vector<size_t> bounds(2 * count);
    EXPECT_EQ(count,
              polldeck_mailbox_messages(c.bytes.data(), c.bytes.size(), bounds.data(), count));
    EXPECT_EQ(c.bounds, bounds);
  }
}

// Mail is given part by part as the caller's parser took it apart, each part
// followed by what it holds; the library says which contents and forwarded
// messages it wants, and takes nothing deeper than a reader reads.
TEST(LibraryMail, GivenAsItsParserTookItApart) {
  // The part numbers the library handed out, by which contents are given and lists are compared.
  // html stays 0 while the digest's messages are held back.
  struct Numbers {
    int plain, member, html, unreadable;
  };
  MailPtr mail(nullptr, polldeck_mail_free);
  // The mail, with the messages of its digest once asked for them.
  auto give = [&mail](bool with_messages) {
    Numbers n{};
    mail.reset(polldeck_mail_new());
    polldeck_mail* m = mail.get();
    polldeck_mail_from(m, POLLDECK_FROM_MAILBOX, "hanna@lantern.example");
    int top = polldeck_mail_message(m, -1, 1678694400);
    int body = polldeck_mail_part(m, top, "multipart/mixed", "", "", "");
    EXPECT_EQ(-1, polldeck_mail_part(m, top, "text/plain", "", "", "")) << "one body";
    // Null for the type and the other headers is accepted, and the part is treated as text: it is
    // listed among the contents wanted.
    n.plain = polldeck_mail_part(m, body, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(-1, polldeck_mail_part(m, n.plain, "text/plain", "", "", "")) << "a text holds none";
    // Neither this text nor the message after it appears in the lists below, as both are
    // attachments; the word is known in either letter case.
    polldeck_mail_part(m, body, "text/plain", "", "", "Attachment");
    int attached = polldeck_mail_part(m, body, "message/rfc822", "", "", "attachment");
    int digest = polldeck_mail_part(m, body, "multipart/digest", "", "", "");
    // Beginning the digest closed the part before it. Parts can be added only along the branch
    // still open, so a caller has to finish one before starting the next.
    EXPECT_EQ(-1, polldeck_mail_message(m, attached, NAN)) << "no longer open";
    n.member = polldeck_mail_part(m, digest, "message/rfc822", "", "", "");
    if (with_messages) {
      polldeck_mail_from(m, POLLDECK_FROM_MAILBOX, "tom@harbour.example");
      // A forwarded message takes the number of the part that holds it, and its own parts are
      // added under that number.
      EXPECT_EQ(n.member, polldeck_mail_message(m, n.member, NAN));
      EXPECT_EQ(-1, polldeck_mail_message(m, n.member, NAN)) << "given once";
      n.html = polldeck_mail_part(m, n.member, "TEXT/HTML", "", "", "");
    }
    n.unreadable = polldeck_mail_part(m, digest, "message/rfc822", "", "", "");
    if (with_messages) {
      // Opened but given no body, which is how a caller says that its parser could make nothing of
      // it.
      EXPECT_EQ(n.unreadable, polldeck_mail_message(m, n.unreadable, NAN));
    }
    return n;
  };
  // Asks for the count with no room first, then for the numbers, always of the mail that give()
  // made last.
  auto listOf = [&mail](size_t (*list)(const polldeck_mail*, int*, size_t)) {
    std::vector<int> parts(list(mail.get(), nullptr, 0));
    list(mail.get(), parts.data(), parts.size());
    return parts;
  };
  // The first pass shows what the library asks for: one text to fill in and two forwarded messages
  // to open. The second pass opens them, and the HTML text inside joins the contents.
  Numbers n = give(false);
  EXPECT_EQ(std::vector<int>{n.plain}, listOf(polldeck_mail_contents));
  EXPECT_EQ((std::vector<int>{n.member, n.unreadable}), listOf(polldeck_mail_unread));
  // The message the parser could not read is not asked for again.
  n = give(true);
  EXPECT_EQ((std::vector<int>{n.plain, n.html}), listOf(polldeck_mail_contents));
  EXPECT_TRUE(listOf(polldeck_mail_unread).empty());

  const std::string vote = "... PD001:CADADBDAACKCBBB0\n", rich = "<p>... PD001:AAAA</p>";
  polldeck_mail_content(mail.get(), n.plain, vote.data(), vote.size());
  polldeck_mail_content(mail.get(), n.html, rich.data(), rich.size());
  // Hanna's message, Tom's in the digest, and Hanna's again after it, whose
  // text is the last a reader sees.
  EXPECT_EQ(3u, polldeck_mail_shown(mail.get()));
  SetPtr set = builtinSet();
  polldeck_profile* raw = nullptr;
  // The result is the string from the HTML part, not the one in the plain text before it, and its
  // tags are gone: AAAA ends before the closing tag, where a mark in a page's text would keep it.
  ASSERT_EQ(POLLDECK_OK, polldeck_mail_read(set.get(), mail.get(), &raw));
  ProfilePtr profile(raw, polldeck_profile_free);
  EXPECT_STREQ("... PD001:AAAA", polldeck_profile_datastring(profile.get()));

  // Parts are taken one level deeper than a reader reads, and no further.
  mail.reset(polldeck_mail_new());
  int levels = 0;
  // Each part goes into the one before it. The loop has no condition of its own and ends when a
  // part is refused; levels goes up only after one was taken.
  for (int in = polldeck_mail_message(mail.get(), -1, NAN);; ++levels) {
    in = polldeck_mail_part(mail.get(), in, "multipart/mixed", "", "", "");
    if (in < 0) break;
  }
  EXPECT_EQ(1026, levels);
  EXPECT_EQ(POLLDECK_INVALID, polldeck_mail_from(mail.get(), static_cast<polldeck_from>(3), "x"));
}

// A mail in which nothing is found must leave the same failure file in the set as a plain message
// does, since faces fetch it in the same way.
TEST(LibraryMail, ReadingMailWithoutADatastringWritesReadsFile) {
  WorkingFolder work;
  work.dir.write("message.txt", "nothing\n");
  runInProcess({"READ", "questionnaires/", "message.txt", "report.txt", "x"});
  SetPtr set = builtinSet();
  MailPtr mail(polldeck_mail_new(), polldeck_mail_free);
  int text = polldeck_mail_part(mail.get(), polldeck_mail_message(mail.get(), -1, NAN),
                                "text/plain", "", "", "");
  polldeck_mail_content(mail.get(), text, "nothing\n", 8);
  polldeck_profile* raw = nullptr;
  ASSERT_EQ(POLLDECK_NOT_FOUND, polldeck_mail_read(set.get(), mail.get(), &raw));
  char* file = nullptr;
  size_t size = 0;
  ASSERT_EQ(POLLDECK_OK, polldeck_set_error_file(set.get(), &file, &size));
  EXPECT_EQ(work.dir.read("report.txt"), takenFile(file, size));
}

// The writer is chosen from From's entries as the parser gave them, each
// message from its own; one vote per writer, their latest, and the figures
// count it.
TEST(LibraryMail, OneVotePerWriterChosenFromFrom) {
  using From = std::vector<std::pair<polldeck_from, const char*>>;
  struct Message {
    // In the order they stand in the header. A group's own entry has no address; its members
    // follow as entries of their own.
    From from;
    double date;
    const char* vote;
  };
  const struct {
    const char* what;
    std::vector<Message> messages;
    // The first address in From decides, whether a mailbox or a group's member. In the third case
    // that is the mailbox, so the member's own later message is a second writer.
    long long writers;
    // 1 stands for B. In the first case the message added first has the later date, so its BA must
    // win over the AA added after it: the date decides and not the order. -1 skips the check where
    // both votes count.
    int latest_answer;  // of question 0 among the votes counted
  } cases[] = {
      {"a group's member and the same mailbox",
       {{{{POLLDECK_FROM_GROUP, nullptr}, {POLLDECK_FROM_MEMBER, "hanna@lantern.example"}},
         1678694401,
         "... PD002:BA\n"},
        {{{POLLDECK_FROM_MAILBOX, "Hanna@Lantern.example"}}, 1678694400, "... PD002:AA\n"}},
       1,
       1},
      {"an empty group, then a mailbox",
       {{{{POLLDECK_FROM_GROUP, nullptr}, {POLLDECK_FROM_MAILBOX, "tom@harbour.example"}},
         1678694400,
         "... PD002:AA\n"},
        {{{POLLDECK_FROM_MAILBOX, "tom@harbour.example"}}, 1678694401, "... PD002:BA\n"}},
       1,
       1},
      {"a mailbox before a group's member",
       {{{{POLLDECK_FROM_MAILBOX, "tom@harbour.example"},
          {POLLDECK_FROM_GROUP, nullptr},
          {POLLDECK_FROM_MEMBER, "hanna@lantern.example"}},
         1678694400,
         "... PD002:AA\n"},
        {{{POLLDECK_FROM_MAILBOX, "hanna@lantern.example"}}, 1678694401, "... PD002:BA\n"}},
       2,
       -1},
      {"no From: each message's string counts",
       {{{}, NAN, "... PD002:AA\n"}, {{}, NAN, "... PD002:BA\n"}},
       2,
       -1},
  };
  SetPtr set = builtinSet();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TallyPtr tally(polldeck_tally_new(set.get()), polldeck_tally_free);
    for (const Message& message : c.messages) {
      MailPtr mail(polldeck_mail_new(), polldeck_mail_free);
      // Given before the message is begun, and in order, since the choice of the writer depends on
      // which address comes first.
      for (const auto& [entry, address] : message.from)
        polldeck_mail_from(mail.get(), entry, address);
      int body = polldeck_mail_message(mail.get(), -1, message.date);
      int text = polldeck_mail_part(mail.get(), body, "text/plain", "", "", "");
      polldeck_mail_content(mail.get(), text, message.vote, std::strlen(message.vote));
      ASSERT_EQ(POLLDECK_OK, polldeck_tally_add_mail(tally.get(), mail.get()));
    }
    ASSERT_EQ(1u, polldeck_tally_count(tally.get()));
    EXPECT_EQ(c.writers, polldeck_tally_figure(tally.get(), 0, POLLDECK_WRITERS));
    if (c.latest_answer >= 0) {
      EXPECT_EQ(1, polldeck_tally_votes(tally.get(), 0, 0, c.latest_answer));
    }
    // A vote that a later one replaced is still a datastring met, so this is 2 even where there is
    // one writer.
    EXPECT_EQ(2, polldeck_tally_datastrings(tally.get()));
  }
}
