// Finding the last datastring in a message file and loading its questionnaire.
#include "datastring/locator.h"

#include <gtest/gtest.h>

#include <sstream>

#include "exit.h"
#include "polldeck.h"
#include "support.h"

namespace {

// Compared with the whole captured console text, so a second line or a missing newline fails the
// test too.
const char* const kNotFound = "No Polldeck datastring was found!\n";

// Two questions, as the 002 in the first line says. LoadsTheQuestionnaireTheDatastringNames tells
// by QUESTIONS being 2 that this questionnaire was loaded and not PD100.cfg, which has one.
const char* const kAgeSmoke =
    "/042/002/0006@\r\n"
    "What is your age?\r\nUnder 20\r\n20 or over\r\n@\r\n"
    "Do you smoke?\r\nYes\r\nNo\r\n@\r\n";

// What the search of one message came to: the number the questionnaire is
// chosen by, or the status the run ended with.
struct Found {
  int status = -1;  // -1 while the search returned normally
  // Stays empty when findPDString ends the run, and stays "000" when findPD100String does, because
  // the assignment is then never reached.
  std::string number;
  std::string prefix;
  std::string answers;
  std::string err;
};

// Runs f with the error console captured; the status is -1 when f returned.
template <typename F>
int capture(std::string& err, F f) {
  std::ostringstream stream;
  std::ostream* saved = con_err;
  // con_err is a global pointer and stream is local to this call, so the old console has to be put
  // back before returning; otherwise later errors would go through a dangling pointer.
  con_err = &stream;
  int status = exitStatusOf(f);
  con_err = saved;
  // Replaces what err held, so one string can serve several captures in a row without their
  // messages adding up.
  err = stream.str();
  return status;
}

// Searches path as READ and EDIT do: the current format first, then version 1.00.
Found locateIn(const std::string& path) {
  // PREFIX and amem are globals, and findPDString leaves them as they were when it finds nothing.
  // Without the reset a datastring from the previous case could pass for this one's.
  resetState();
  Found found;
  found.status = capture(found.err, [&] {
    // "000" stands both for no datastring in the current format and for one that really has number
    // 000; either way the search goes on to version 1.00, which answers "100" or ends the run with
    // status 1.
    found.number = findPDString(path);
    if (found.number == "000") found.number = findPD100String(path);
  });
  found.prefix = PREFIX;
  found.answers = amem;
  return found;
}

Found locate(const std::string& message) {
  // Static, so all calls share one folder and each overwrites msg.txt. That works because the
  // search is over before locate returns.
  static ScratchDir dir;
  dir.write("msg.txt", message);
  return locateIn(dir.file("msg.txt"));
}

// The prefix and the answers are checked apart, so a string split at the wrong character fails
// even if its text is complete. The empty err shows that a successful search prints nothing.
void expectFound(const std::string& message, const std::string& number, const std::string& prefix,
                 const std::string& answers, const std::string& what) {
  Found f = locate(message);
  EXPECT_EQ(-1, f.status) << what;
  EXPECT_EQ(number, f.number) << what;
  EXPECT_EQ(prefix, f.prefix) << what;
  EXPECT_EQ(answers, f.answers) << what;
  EXPECT_EQ("", f.err) << what;
}

}  // namespace

// The prefix is the marker, three digits and the one character after them, whatever it is: "...
// PD1234:BA" gives number 123, prefix "... PD1234" and answers ":BA". Answers end at a blank, a
// tab or the line's end. The literal after \x1a is split in two because a C that followed directly
// would be read as another hex digit of the escape.
TEST(Locator, MessagesWithADatastring) {
  std::string long_answers(1009, 'B');
  struct Case {
    const char* what;
    std::string message;
    std::string number;
    std::string prefix;
    std::string answers;
  } cases[] = {
      {"quoted older string, then own",
       " TB> ... PD001:BBCF\n\nHi Tom,\n--\n... PD001:CADA\n--- Quillnote\n", "001",
       "... PD001:", "CADA"},
      {"current format before version 1.00", "... PD002:AB\n... Polldeck1.00:BAAC\n", "002",
       "... PD002:", "AB"},
      {"current format after version 1.00", "... Polldeck1.00:BAAC\n... PD002:AB\n", "002",
       "... PD002:", "AB"},
      {"version 1.00, the last wins", "... Polldeck1.00:AAAA\nx\n... Polldeck1.00:BAAC\n", "100",
       "... Polldeck1.00:", "BAAC"},
      {"number 000 sends the search to version 1.00", "... Polldeck1.00:BAAC\n... PD000:AB\n",
       "100", "... Polldeck1.00:", "BAAC"},
      {"text before the marker", "Tagline: ... PD007:ACB\n", "007", "... PD007:", "ACB"},
      {"end of file without newline", "Hi\n... PD001:BA", "001", "... PD001:", "BA"},
      {"blank and signature", "... PD001:BA Hanna, late at night\n", "001", "... PD001:", "BA"},
      {"tab and signature", "... PD001:BA\tHanna\n", "001", "... PD001:", "BA"},
      {"blank right after the prefix", "... PD001: BA\n", "001", "... PD001:", ""},
      {"line over 80 characters",
       std::string(75, 'x') + " ... PD001:" + std::string(40, 'C') + "\n", "001",
       "... PD001:", std::string(40, 'C')},
      {"line over 300 characters",
       std::string(300, 'x') + " ... PD001:" + std::string(70, 'D') + " " + std::string(50, 'y'),
       "001", "... PD001:", std::string(70, 'D')},
      {"answer string of 1,009 characters kept whole",
       std::string(300, 'x') + "... PD001:" + long_answers + "\n", "001",
       "... PD001:", long_answers},
      {"CR LF line ends", "Hi\r\n... PD001:BA\r\n--- Quillnote\r\n", "001", "... PD001:", "BA"},
      {"a CR inside a line is dropped", "... PD0\r01:B\rA\r\n", "001", "... PD001:", "BA"},
      {"Ctrl-Z ends the text", "... PD001:BA\n\x1a... PD002:CC\n", "001", "... PD001:", "BA"},
      {"Ctrl-Z ends the answers",
       "... PD001:BA\x1a"
       "CC\n",
       "001", "... PD001:", "BA"},
      {"four digits", "... PD1234:BA\n", "123", "... PD1234", ":BA"},
      {"first qualifying marker in a line counts", "... PDxyz ... PD001:BA ... PD002:CC\n", "001",
       "... PD001:", "BA"},
      {"same for version 1.00", "... Polldeck1.00:AB ... Polldeck1.00:CC\n", "100",
       "... Polldeck1.00:", "AB"},
      {"line ends right after the digits", "... PD001:BA\n... PD009\n", "009", "... PD009", ""},
      {"a later line without a qualifying marker", "... PD001:BA\n... PDxyz:CC\n... PD\n", "001",
       "... PD001:", "BA"},
  };
  for (const Case& c : cases) expectFound(c.message, c.number, c.prefix, c.answers, c.what);
}

// Here the search in the current format yields "000" and the one for version 1.00 then ends the
// run. In the fourth message the valid 001 does not help, since the later line with 000 replaces
// it.
TEST(Locator, MessagesWithoutADatastring) {
  const char* messages[] = {
      "",
      "Hello all,\nno tagline here.\n",
      "... PD000:AB\n",
      "... PD001:AB\n... PD000:AB\n",  // the last line wins even with 000
      "... PDabc:AB\n... PD01x:AB\n... pd001:AB\n... PD 001:AB\n",
      "... PD00\n1:AB\n",  // digits on the next line do not count
      "... Polldeck1.00 BAAC\n... polldeck1.00:BAAC\n... Polldeck1.0:BAAC\n",
      "\x1a... PD001:AB\n",
  };
  for (const char* m : messages) {
    Found f = locate(m);
    EXPECT_EQ(1, f.status) << m;
    EXPECT_EQ(kNotFound, f.err) << m;
  }
}

TEST(Locator, MarkerAcrossTheReadersBlockBoundary) {
  const std::size_t block = 1 << 16;
  struct Format {
    std::string marker;
    std::string number;
  } formats[] = {{"... PD042:", "042"}, {"... Polldeck1.00:", "100"}};
  for (const Format& f : formats) {
    // The marker begins at offset block - before. For the 10 characters of "... PD042:" before
    // runs from 1 to 14: up to 9 the boundary cuts the marker, at 10 it falls right behind it, at
    // 11 to 13 it cuts the answers BAAC, and at 14 the newline opens the next block.
    for (std::size_t before = 1; before <= f.marker.size() + 4; ++before) {
      for (char lead : {' ', '\n'}) {
        // The marker starts `before` characters ahead of the boundary, inside
        // a long line or at the start of a line.
        std::string message = std::string(block - before - 1, 'x') + lead + f.marker + "BAAC\n";
        std::string what = f.marker + " starting " + std::to_string(before) + " before";
        expectFound(message, f.number, f.marker, "BAAC", what);
      }
    }
  }
  // The first qualifying marker of the line still counts when a later one
  // crosses the boundary.
  std::string line = "... PD001:AB " + std::string(block - 20, 'x') + " ... PD002:CC\n";
  // The first 13 characters and block - 20 of x make block - 7, then comes a blank, so the second
  // marker starts at block - 6. Its "... PD" fills the block exactly and its digits open the next
  // one.
  expectFound(line, "001", "... PD001:", "AB", "first marker of a long line");
  // A string far past the first block, in a line longer than a block.
  std::string far = std::string(3 * block + 7, 'x') + " ... PD005:ABBA" + std::string(200, 'y');
  // The marker starts at offset 3 * block + 10, and the answers run to the end of the file with no
  // newline to close them.
  expectFound("x\n" + far, "005", "... PD005:", "ABBA" + std::string(200, 'y'), "far");
}

TEST(Locator, UnreadableMessageEndsTheRun) {
  ScratchDir dir;
  // A missing file and a folder must fail alike, with the path in the message as it was passed.
  for (const std::string& path : {dir.file("missing.txt"), dir.root}) {
    std::string message = "Can't open \"" + path + "\"...\n";
    std::string err;
    resetState();
    // Both finders are called directly, since in locateIn the first would end the run before the
    // second was tried.
    EXPECT_EQ(1, capture(err, [&] { findPDString(path); })) << path;
    EXPECT_EQ(message + "\n", err);
    EXPECT_EQ(1, capture(err, [&] { findPD100String(path); })) << path;
    EXPECT_EQ(message + "\n", err);
  }
}

TEST(Locator, FindPDStringLeavesTheDatastringAloneWhenNothingIsFound) {
  ScratchDir dir;
  dir.write("msg.txt", "... Polldeck1.00:BAAC\n");
  resetState();
  // Values that no search could produce, so that clearing the globals would be noticed as well as
  // overwriting them.
  PREFIX = "kept";
  amem = "kept too";
  EXPECT_EQ("000", findPDString(dir.file("msg.txt")));
  EXPECT_EQ("kept", PREFIX);
  EXPECT_EQ("kept too", amem);
}

TEST(Locator, LoadsTheQuestionnaireTheDatastringNames) {
  ScratchDir dir;
  dir.write("PD042.cfg", kAgeSmoke);
  dir.write("PD100.cfg", "/100/001/0003@\r\nQ\r\nA\r\nB\r\n@\r\n");
  struct Case {
    std::string message;
    std::string prefix;
    std::string answers;
    int questions;
  } cases[] = {
      {"... PD042:BA\n", "... PD042:", "BA", 2},
      {"... Polldeck1.00:B\n", "... Polldeck1.00:", "B", 1},
      {"... PD042:AB\n... PD000:AB\n... Polldeck1.00:A\n", "... Polldeck1.00:", "A", 1},
  };
  // The number found picks the file: 042 loads PD042.cfg, and a version 1.00 string loads
  // PD100.cfg. In the third case the 000 on the later line overrides 042, so PD100.cfg is loaded.
  for (const Case& c : cases) {
    dir.write("msg.txt", c.message);
    resetState();
    std::string err;
    EXPECT_EQ(-1, capture(err, [&] { loadDatastring(dir.file("msg.txt"), dir.path()); }));
    EXPECT_EQ("", err);
    EXPECT_EQ(c.prefix, PREFIX);
    EXPECT_EQ(c.answers, amem);
    EXPECT_EQ(c.questions, QUESTIONS);
  }
}

TEST(Locator, QuestionnaireFolderIsUsedExactlyAsTyped) {
  ScratchDir dir;
  dir.write("msg.txt", "... PD042:BA\n");
  resetState();
  std::string err;
  // Without a trailing separator the name is glued to the folder's.
  EXPECT_EQ(1, capture(err, [&] { loadDatastring(dir.file("msg.txt"), dir.root); }));
  // The path in the message is the proof: for a folder /a/b it reads /a/bPD042.cfg, with no
  // separator put in.
  EXPECT_EQ(cantOpenCfg(dir.root + "PD042.cfg") + "\n", err);
}
