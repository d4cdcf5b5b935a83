// EDIT: picking questions from the list, answering them again, and saving the
// file without ever losing the datastring.
#include "interview/edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "datastring/locator.h"
#include "dostext.h"
#include "exit.h"
#include "polldeck.h"
#include "replace.h"
#include "support.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace fs = std::filesystem;

namespace {

const char* const kCfg =
    "/042/003/0012@\n"
    "What is your age?\n"
    "Under 20\n"
    "20 or over\n"
    "@\n"
    "How do you read your mail?\n"
    "At home\n"
    "At work\n"
    "On the road\n"
    "Wherever I am\n"
    "@\n"
    "Coffee or tea?\n"
    "Coffee\n"
    "Tea\n"
    "Neither\n"
    "@\n";

const char* const kMessage =
    "Hello all,\n"
    "here is my profile.\n"
    "... PD042:ABC\n"
    "--- Quillnote 2.4\n";

const std::string kList =
    "Pick a question to edit...\n"
    "1. What is your age?\n"
    "2. How do you read your mail?\n"
    "3. Coffee or tea?\n"
    "\nPlease select within 1 - 3: ";
const std::string kSithin = "Sithin 1 - 3!!\n\npr!ess peturn.";
const std::string kAnother = "\nDo you want to edit another question (y/N): ";
const std::string kSaved = "Your new Polldeck datastring has been saved succesfully...\n";

// The whole file EDIT writes for datastring (prefix and answers).
std::string saved(const std::string& datastring) {
  return dos(banner() + "Your new Polldeck datastring:\n\n" + datastring + "\n\n");
}

// The message's file once EDIT has put datastring in the place of was, the
// datastring it found (the last one in the message).
std::string inPlace(std::string message, const std::string& was, const std::string& datastring) {
  message.replace(message.rfind(was), was.size(), datastring);
  return dos(message);
}

// kMessage as EDIT leaves it with the answers changed to answers.
std::string edited(const std::string& answers) {
  return inPlace(kMessage, "... PD042:ABC", "... PD042:" + answers);
}

// A folder with questionnaire 042 and the message s.txt.
void writeFixture(const ScratchDir& dir, const std::string& message = kMessage) {
  dir.write("PD042.cfg", dos(kCfg));
  dir.write("s.txt", dos(message));
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> names(const ScratchDir& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir.root))
    found.push_back(entry.path().filename().string());
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

TEST(EditProgram, KeyboardScriptsThroughTheProgram) {
  // A run that ends with status 1 has stopped at the end of the input and
  // must leave the file as it was.
  struct Case {
    const char* name;
    std::string input;
    int status;
    std::string datastring;  // what is saved
    std::size_t lists;       // how often the list is shown
    std::string shown;       // a telling piece of the console text
  } cases[] = {
      // clang-format off
      {"select, answer, N", "2\n3\nN\n", 0, "ADC", 1, kList + "\f\n"},
      {"y goes on", "2\n3\ny\n1\n1\nN\n", 0, "BDC", 2, kAnother + "Pick a question"},
      {"Y goes on", "2\n3\nY\n3\n0\nn\n", 0, "ADA", 2, ""},
      {"yes ends", "2\n3\nyes\n1\n1\nN\n", 0, "ADC", 1, ""},
      {"y and a blank ends", "2\n3\ny \n1\n1\nN\n", 0, "ADC", 1, ""},
      {"empty reply ends", "2\n3\n\n", 0, "ADC", 1, ""},
      {"selection 0", "0\n\n2\n3\nN\n", 0, "ADC", 2, kList + kSithin + "Pick a question"},
      {"selection above, whole next line ignored", "4\n13\n2\n3\nN\n", 0, "ADC", 2, kSithin},
      {"selection that wraps as an int", "4294967298\n\n2\n3\nN\n", 0, "ADC", 2, kSithin},
      {"non-digit lines, no new prompt", "x\n\n -2\n2abc\n3\nN\n", 0, "ADC", 1, kList + "\f\n"},
      {"answer out of range asks again", "2\n9\n\n3\nN\n", 0, "ADC", 1,
       "Please answer with 0 - 3: Please choose between 0 and 3!\n\nPress return.\f\n"},
      {"CR LF keyboard lines", "2\r\n3\r\nY\r\n1\r\n1\r\nN\r\n", 0, "BDC", 2, ""},
      {"last line without a newline", "2\n3\nN", 0, "ADC", 1, ""},
      {"end of input at (y/N) counts as N", "2\n3\n", 0, "ADC", 1, kAnother + "\n" + kSaved},
      {"end of input at the selection", "", 1, "", 1, kList},
      {"end of input after non-digit lines", "x\n\n", 1, "", 1, kList},
      {"end of input at the question", "2\n", 1, "", 1, "Please answer with 0 - 3: "},
      {"end of input at Press return", "2\n9\n", 1, "", 1, "Press return."},
      {"end of input after Sithin", "0\n", 1, "", 1, kSithin},
      {"end of input at the list loses the edit", "2\n3\ny\n", 1, "", 2, kAnother},
      {"long line at Sithin goes whole", "0\n" + std::string(257, 'x') + "1\n2\n3\nN\n",
       0, "ADC", 2, kSithin + "Pick a question"},
      {"long reply at (y/N) is no", "2\n3\ny" + std::string(300, ' ') + "\n1\n1\nN\n",
       0, "ADC", 1, kAnother + kSaved},
      // clang-format on
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeFixture(dir);
    RunResult r = runBinary(dir.root, {"EDIT", "./", "s.txt"}, c.input);
    EXPECT_EQ(c.status, r.status) << c.name;
    if (c.status == 0) {
      EXPECT_EQ("", r.err) << c.name;
      EXPECT_EQ(edited(c.datastring), dir.read("s.txt")) << c.name;
      EXPECT_TRUE(contains(r.out, kSaved)) << c.name;
    } else {
      EXPECT_EQ(kNoMoreInput, r.err) << c.name;
      EXPECT_EQ(dos(kMessage), dir.read("s.txt")) << c.name;
      EXPECT_FALSE(contains(r.out, kSaved)) << c.name;
    }
    EXPECT_EQ(c.lists, count(r.out, "Pick a question to edit...\n")) << c.name;
    EXPECT_TRUE(contains(r.out, c.shown)) << c.name << ": " << c.shown;
    EXPECT_EQ((std::vector<std::string>{"PD042.cfg", "s.txt"}), names(dir)) << c.name;
  }
}

TEST(EditProgram, ExtraArgumentsOnlyTakeLoadingErrors) {
  // With exactly five arguments, the fourth receives the errors of finding the
  // datastring and loading its questionnaire; any further words are ignored.
  const std::string cannot_open = "Can't open \"missing.txt\"...\n\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string err_file;  // what err.txt holds afterwards
  } cases[] = {
      {{"edit", "./", "s.txt", "err.txt"}, 0, "", "<missing>"},
      {{"Edit", "./", "s.txt", "err.txt", "x"}, 0, "", "<missing>"},
      {{"EDIT", "./", "missing.txt", "err.txt", "x"}, 1, cannot_open, dos(cannot_open)},
      {{"EDIT", "./", "missing.txt", "err.txt"}, 1, cannot_open, "<missing>"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeFixture(dir);
    RunResult r = runBinary(dir.root, c.args, "2\n3\nN\n");
    EXPECT_EQ(c.status, r.status) << c.args.size() << c.args[2];
    EXPECT_EQ(c.err, r.err) << c.args.size() << c.args[2];
    EXPECT_EQ(c.err_file, dir.read("err.txt")) << c.args.size() << c.args[2];
    EXPECT_EQ(c.status == 0 ? edited("ADC") : dos(kMessage), dir.read("s.txt"));
  }
}

TEST(EditProgram, ChangesOneAnswerAndKeepsThePrefixItWasFoundWith) {
  ScratchDir dir;
  writeFixture(dir, "Hi,\nRegards, ... PD042!ABC and a signature\nBye\n");
  RunResult r = runBinary(dir.root, {"EDIT", "./", "s.txt"}, "2\n3\nN\n");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(kList + "\f\n" + banner() +
                "Question 2 of 3\n~~~~~~~~~~~~~~~~~\n"
                "How do you read your mail?\n\n"
                " 0 -> At home\n 1 -> At work\n 2 -> On the road\n 3 -> Wherever I am\n"
                "\nPlease answer with 0 - 3: " +
                kAnother + kSaved,
            r.out);
  EXPECT_EQ(dos("Hi,\nRegards, ... PD042!ADC and a signature\nBye\n"), dir.read("s.txt"));
}

TEST(EditProgram, SavedStringsKeepTheirTailAndFormat) {
  struct Case {
    const char* name;
    std::string message;
    std::string input;
    std::string datastring;
  } cases[] = {
      {"registration tail kept", "... PD042:AB0R12345\n", "1\n1\nN\n", "... PD042:BB0R12345"},
      {"short string padded up to the edited question", "... PD042:A\n", "3\n2\nN\n",
       "... PD042:AAC"},
      {"empty answer string padded", "... PD042:\n", "2\n1\nN\n", "... PD042:AB"},
      {"short string not padded past the edited question", "... PD042:AB\n", "1\n1\nN\n",
       "... PD042:BB"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeFixture(dir, c.message);
    RunResult r = runBinary(dir.root, {"EDIT", "./", "s.txt"}, c.input);
    EXPECT_EQ(0, r.status) << c.name;
    EXPECT_EQ(dos(c.datastring + "\n"), dir.read("s.txt")) << c.name;
  }
}

TEST(EditProgram, ShippedQuestionnairesInBothFormats) {
  struct Case {
    const char* message;
    std::string input;
    std::string found;
    std::string datastring;
  } cases[] = {
      {"examples/old-message.txt", "3\n4\nN\n", "... Polldeck1.00:BAACABA",
       "... Polldeck1.00:BAECABA"},
      {"examples/message.txt", "1\n5\nN\n", "... PD001:CADADBDAACKCBBBA",
       "... PD001:FADADBDAACKCBBBA"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    fs::copy_file(sourcePath(c.message), dir.file("m.txt"));
    RunResult r = runBinary(dir.root, {"EDIT", sourcePath("questionnaires/"), "m.txt"}, c.input);
    EXPECT_EQ(0, r.status) << c.message << r.err;
    std::string message;
    ASSERT_TRUE(readDosFile(sourcePath(c.message), message));
    EXPECT_EQ(inPlace(message, c.found, c.datastring), dir.read("m.txt")) << c.message;
  }
}

namespace {

// A mailbox of about 2 MB in mbox form: headers with CR LF, bodies with LF,
// the datastring in the middle message's signature.
std::string mailbox() {
  std::string box;
  for (int m = 0; m < 3; ++m) {
    box += "From tom@harbour.example Mon Mar 13 09:0" + std::to_string(m) +
           ":00 2023\r\nFrom: Tom Brecker <tom@harbour.example>\r\n"
           "Subject: Friday\r\n\r\n";
    for (int line = 0; line < 9000; ++line)
      box += "Line " + std::to_string(line) + " of a long letter, said plainly.\n";
    if (m == 1) box += "-- \nTom\t... PD042:ABC\tSent from the harbour\r\n";
    box += "\n";
  }
  return box;
}

}  // namespace

// A file that is not a datastring file (it does not begin with the banner)
// keeps every byte but the answers it was found with; one that begins with
// the banner is written anew.
TEST(EditProgram, OnlyTheAnswersChangeInAFileThatHoldsMore) {
  const std::string sig = "Hanna Lindqvist\nhttps://lantern.example/~hanna\n... PD042:ABC\n";
  struct Case {
    const char* name;
    std::string before;
    std::string input;
    std::string after;
  } cases[] = {
      {"a signature with LF lines", sig, "2\n3\nN\n",
       "Hanna Lindqvist\nhttps://lantern.example/~hanna\n... PD042:ADC\n"},
      {"a signature without a last newline", "Hanna\r\n... PD042:ABC", "1\n1\nN\n",
       "Hanna\r\n... PD042:BBC"},
      {"a mailbox of CR LF and LF lines", mailbox(), "3\n0\nN\n",
       [] {
         std::string box = mailbox();
         box.replace(box.find("PD042:ABC"), 9, "PD042:ABA");
         return box;
       }()},
      {"what follows a Ctrl-Z stays, a string in it too",
       "... PD042:ABC\r\nBye\r\n\x1a... PD042:CCC\r\nsaved by an old editor\x1a\x1a", "2\n3\nN\n",
       "... PD042:ADC\r\nBye\r\n\x1a... PD042:CCC\r\nsaved by an old editor\x1a\x1a"},
      {"a CR inside the answers stays where it stands", "x\r\n... PD042:A\rBC\r\n", "2\n3\nN\n",
       "x\r\n... PD042:A\rDC\r\n"},
      {"a short string grows in place, before what follows it",
       "Regards, ... PD042:A  and a blank\r\n", "3\n2\nN\n",
       "Regards, ... PD042:AAC  and a blank\r\n"},
      {"the first string of the last line that holds one",
       "... PD042:AAA\n... PD042:BBB x ... PD042:CCC\nend\n", "1\n0\nN\n",
       "... PD042:AAA\n... PD042:ABB x ... PD042:CCC\nend\n"},
      // As the locator takes it: the marker and three digits make a string,
      // with nothing after them too.
      {"a last string whose number ends its line", "... PD042:ABC\nsee ... PD042\n", "2\n3\nN\n",
       "... PD042:ABC\nsee ... PD042AD\n"},
      {"the old format, with a newer string numbered 000 after it",
       "Regards\n... Polldeck1.00:BAACABA\n... PD000:AAAA\n-- \n", "3\n4\nN\n",
       "Regards\n... Polldeck1.00:BAECABA\n... PD000:AAAA\n-- \n"},
      {"a datastring file with CR LF is written anew",
       dos(banner() + "Your new Polldeck datastring:\n\n... PD042:ABC\n\nkept? no\n"), "2\n3\nN\n",
       saved("... PD042:ADC")},
      {"a datastring file with LF alone too", banner() + "... PD042:ABC\n", "2\n3\nN\n",
       saved("... PD042:ADC")},
      {"the banner after something else is no banner", "x" + banner() + "... PD042:ABC\n",
       "2\n3\nN\n", "x" + banner() + "... PD042:ADC\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("PD042.cfg", dos(kCfg));
    fs::copy_file(sourcePath("questionnaires/PD100.cfg"), dir.file("PD100.cfg"));
    dir.write("s.txt", c.before);
    RunResult r = runBinary(dir.root, {"EDIT", "./", "s.txt"}, c.input);
    EXPECT_EQ(0, r.status) << c.name << "\n" << r.err;
    EXPECT_TRUE(dir.read("s.txt") == c.after) << c.name << ":\n"
                                              << dir.read("s.txt").substr(0, 400);
    EXPECT_EQ((std::vector<std::string>{"PD042.cfg", "PD100.cfg", "s.txt"}), names(dir)) << c.name;
  }
}

TEST(EditProgram, LongListPausesAfterLines21And41) {
  std::string cfg = "/045/045/0135@\n";
  for (int q = 1; q <= 45; ++q) cfg += "Topic " + std::to_string(q) + "?\nYes\nNo\n@\n";
  const std::string message = "... PD045:" + std::string(45, 'A') + "\n";
  struct Case {
    std::string input;
    int status;
    std::string datastring;  // empty when the file must stay as it was
    std::size_t pauses;
  } cases[] = {
      {"\n\n45\n1\nN\n", 0, "... PD045:" + std::string(44, 'A') + "B", 2},
      {"", 1, "", 1},
      {"\n", 1, "", 2},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("PD045.cfg", dos(cfg));
    dir.write("s.txt", message);
    RunResult r = runBinary(dir.root, {"EDIT", "./", "s.txt"}, c.input);
    EXPECT_EQ(c.status, r.status) << c.input;
    EXPECT_EQ(c.pauses, count(r.out, "press return")) << c.input;
    EXPECT_TRUE(contains(r.out, "20. Topic 20?\n21. Topic 21?\npress return")) << c.input;
    if (c.pauses == 2) {
      EXPECT_TRUE(contains(r.out, "press return22. Topic 22?\n")) << c.input;
      EXPECT_TRUE(contains(r.out, "41. Topic 41?\npress return")) << c.input;
    }
    if (c.status == 0) {
      EXPECT_TRUE(contains(r.out, "press return42. Topic 42?\n"));
      EXPECT_TRUE(contains(r.out, "45. Topic 45?\n\nPlease select within 1 - 45: "));
      EXPECT_EQ(c.datastring + "\n", dir.read("s.txt"));
    } else {
      EXPECT_EQ(kNoMoreInput, r.err) << c.input;
      EXPECT_EQ(message, dir.read("s.txt")) << c.input;
    }
  }
}

// Two EDITs of one file at the same time, each changing another answer: the
// later one waits for the earlier one's save and starts from its file, so no
// edit is lost, and no run says it saved an edit that the file does not hold.
TEST(EditProgram, TwoEditsOfOneFileAtOnceBothLand) {
  // Under Wine each run costs a good part of a second: fewer pairs keep the
  // test within its time there.
  const int kPairs = testingWindowsBuild() ? 50 : 200;
  const std::string waiting =
      "\"s.txt\" is being edited by another Polldeck; waiting until it is saved...\n";
  int lost = 0;
  int false_saves = 0;
  int failed_runs = 0;
  for (int pair = 0; pair < kPairs; ++pair) {
    ScratchDir dir;
    writeFixture(dir);
    // The first run answers question 1 with B, the second question 3 with A.
    std::vector<RunResult> runs = runBinariesTogether(
        dir.root, {{"EDIT", "./", "s.txt"}, {"EDIT", "./", "s.txt"}}, {"1\n1\nN\n", "3\n0\nN\n"});
    std::string file = dir.read("s.txt");
    bool landed[2] = {file == edited("BBC") || file == edited("BBA"),
                      file == edited("ABA") || file == edited("BBA")};
    for (int i = 0; i < 2; ++i) {
      bool saved = contains(runs[i].out, kSaved);
      if (!landed[i]) ++lost;
      if (saved && !landed[i]) ++false_saves;
      if (runs[i].status != 0 || !saved || (runs[i].err != "" && runs[i].err != waiting)) {
        ++failed_runs;
        ADD_FAILURE() << "pair " << pair << ", run " << i << ": status " << runs[i].status << "\n"
                      << runs[i].err;
      }
    }
    EXPECT_EQ(edited("BBA"), file) << "pair " << pair;
    EXPECT_EQ((std::vector<std::string>{"PD042.cfg", "s.txt"}), names(dir)) << "pair " << pair;
  }
  EXPECT_EQ(0, lost) << "edits lost in " << kPairs << " pairs";
  EXPECT_EQ(0, false_saves) << "lost edits reported as saved in " << kPairs << " pairs";
  EXPECT_EQ(0, failed_runs);
}

// A file that another program changed while EDIT held it is not saved over,
// however little the change shows: the new string goes to the console.
TEST(Edit, FileChangedByAnotherProgramMeanwhileIsNotSavedOver) {
  const std::string other =
      dos("Hello all,\nhere is my profile.\n... PD042:CCC\n--- Quillnote 2.4\n");
  struct Case {
    const char* name;
    void (*change)(const ScratchDir& dir, const std::string& other);
  } cases[] = {
      {"written over, same size",
       [](const ScratchDir& dir, const std::string& text) { dir.write("s.txt", text); }},
      {"written over, its time of change set back",
       [](const ScratchDir& dir, const std::string& text) {
         auto time = fs::last_write_time(dir.file("s.txt"));
         dir.write("s.txt", text);
         fs::last_write_time(dir.file("s.txt"), time);
       }},
      {"replaced by another file",
       [](const ScratchDir& dir, const std::string& text) {
         dir.write("new.txt", text);
         fs::rename(dir.file("new.txt"), dir.file("s.txt"));
       }},
      {"grown", [](const ScratchDir& dir,
                   const std::string& text) { dir.write("s.txt", dir.read("s.txt") + text); }},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeFixture(dir);
    RunResult r;
    std::string expected_after;
    {
      CapturedConsole console("2\n3\nN\n");
      r.status = exitStatusOf([&] {
        resetState();
        HeldFile held;
        holdToEdit(dir.file("s.txt"), held);
        loadDatastring(dir.file("s.txt"), dir.path());
        c.change(dir, other);
        expected_after = dir.read("s.txt");
        out_file_name = dir.file("s.txt");
        editDatastring(held);
      });
      r.out = console.out.str();
      r.err = console.err.str();
    }
    EXPECT_EQ(1, r.status) << c.name;
    EXPECT_EQ("\"" + dir.file("s.txt") +
                  "\" was changed by another program while it was being edited...\n"
                  "Can't write to \"" +
                  dir.file("s.txt") + "\"...\nYour new Polldeck datastring:\n\n... PD042:ADC\n\n",
              r.err)
        << c.name;
    EXPECT_FALSE(contains(r.out, kSaved)) << c.name;
    EXPECT_EQ(expected_after, dir.read("s.txt")) << c.name;
  }
}

TEST(Edit, FileThatCannotBeWrittenShowsTheStringOnTheConsole) {
  ScratchDir dir;
  writeFixture(dir);
  const std::string target = dir.file("gone/s.txt");
  RunResult r;
  {
    CapturedConsole console("2\n3\nN\n");
    r.status = exitStatusOf([&] {
      resetState();
      loadDatastring(dir.file("s.txt"), dir.path());
      out_file_name = target;
      HeldFile held;
      holdToEdit(target, held);
      editDatastring(held);
    });
    r.out = console.out.str();
    r.err = console.err.str();
  }
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("Can't write to \"" + target +
                "\"...\n"
                "Your new Polldeck datastring:\n\n... PD042:ADC\n\n",
            r.err);
  EXPECT_FALSE(contains(r.out, kSaved));
  EXPECT_EQ(dos(kMessage), dir.read("s.txt"));
  EXPECT_EQ((std::vector<std::string>{"PD042.cfg", "s.txt"}), names(dir));
}

TEST(EditProgram, FailedSaveLeavesTheOldFileAndNothingBeside) {
  // The longest name a folder entry may have: the file beside it, which
  // needs a few more characters, cannot be created.
  const std::string name = std::string(251, 'x') + ".txt";
  ScratchDir dir;
  dir.write("PD042.cfg", dos(kCfg));
  dir.write(name, dos(kMessage));
  RunResult r = runBinary(dir.root, {"EDIT", "./", name}, "2\n3\nN\n");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("Can't write to \"" + name +
                "\"...\n"
                "Your new Polldeck datastring:\n\n... PD042:ADC\n\n",
            r.err);
  EXPECT_EQ(dos(kMessage), dir.read(name));
  EXPECT_EQ((std::vector<std::string>{"PD042.cfg", name}), names(dir));
}

TEST(EditProgram, LeftoverOfAnInterruptedSaveIsNeitherUsedNorTouched) {
  ScratchDir dir;
  writeFixture(dir);
  dir.write("s.txt.pd0~", "half a fi");
  RunResult r = runBinary(dir.root, {"EDIT", "./", "s.txt"}, "2\n3\nN\n");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(edited("ADC"), dir.read("s.txt"));
  EXPECT_EQ("half a fi", dir.read("s.txt.pd0~"));
  EXPECT_EQ((std::vector<std::string>{"PD042.cfg", "s.txt", "s.txt.pd0~"}), names(dir));
}

#ifndef _WIN32

// How a POSIX system replaces the file, checked in-process so that the
// checks hold for this build whichever program runBinary starts.

TEST(Edit, SaveThatFailsHalfwayLeavesTheOldFileAndNothingBeside) {
  ScratchDir dir;
  writeFixture(dir);
  RunResult r;
  {
    SmallFileLimit limit;
    r = runInProcess({"EDIT", dir.path(), dir.file("s.txt")}, "2\n3\nN\n");
  }
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("Can't write to \"" + dir.file("s.txt") +
                "\"...\n"
                "Your new Polldeck datastring:\n\n... PD042:ADC\n\n",
            r.err);
  EXPECT_EQ(dos(kMessage), dir.read("s.txt"));
  EXPECT_EQ((std::vector<std::string>{"PD042.cfg", "s.txt"}), names(dir));
}

namespace {

// The test's end of the pipe on which a save stopped by stopBeforeRename
// says that it got there.
int stopped_save_pipe = -1;

// Stops a save for good once its new file is written, right before it would
// replace the old one, and says so on stopped_save_pipe.
void stopBeforeRename(const std::string&) {
  char reached = 1;
  if (::write(stopped_save_pipe, &reached, 1) != 1) ::_exit(3);
  for (;;) ::pause();
}

// Runs EDIT (question 2, answer 3) on dir's s.txt in a child process, sends
// the child signal_number while its save stands right before the rename, and
// returns how the child ended (a wait status). A child whose save never got
// there ends with its run's status instead.
int interruptedSave(const ScratchDir& dir, int signal_number) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    stopped_save_pipe = pipe_ends[1];
    before_rename_for_tests = stopBeforeRename;
    RunResult r = runInProcess({"EDIT", dir.path(), dir.file("s.txt")}, "2\n3\nN\n");
    ::_exit(r.status);
  }
  ::close(pipe_ends[1]);
  char reached = 0;
  if (child > 0 && ::read(pipe_ends[0], &reached, 1) == 1) ::kill(child, signal_number);
  ::close(pipe_ends[0]);
  int status = -1;
  if (child > 0) ::waitpid(child, &status, 0);
  return status;
}

bool endedBy(int status, int signal_number) {
  return WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

}  // namespace

// A save killed outright leaves its new file behind; no number of those may
// keep a later save from finding a name of its own.
TEST(EditSave, ManyKilledSavesDoNotStopTheNextOne) {
  ScratchDir dir;
  writeFixture(dir);
  constexpr int kKilled = 150;
  for (int i = 0; i < kKilled; ++i) {
    int status = interruptedSave(dir, SIGKILL);
    ASSERT_TRUE(endedBy(status, SIGKILL)) << "save " << i << " ended with status " << status;
  }
  EXPECT_EQ(dos(kMessage), dir.read("s.txt"));
  std::vector<std::string> left = names(dir);
  EXPECT_EQ(static_cast<std::size_t>(kKilled) + 2, left.size());
  RunResult r = runInProcess({"EDIT", dir.path(), dir.file("s.txt")}, "2\n3\nN\n");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_TRUE(contains(r.out, kSaved));
  EXPECT_EQ(edited("ADC"), dir.read("s.txt"));
  // The leftovers are no business of this run's: they are neither used nor removed.
  EXPECT_EQ(left, names(dir));
}

// A save ended by a signal that lets the run clean up leaves nothing beside
// the file, and the run still ends as that signal ends it.
TEST(EditSave, InterruptedSaveRemovesItsNewFile) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    ScratchDir dir;
    writeFixture(dir);
    int status = interruptedSave(dir, signal_number);
    EXPECT_TRUE(endedBy(status, signal_number)) << signal_number << ": " << status;
    EXPECT_EQ(dos(kMessage), dir.read("s.txt")) << signal_number;
    EXPECT_EQ((std::vector<std::string>{"PD042.cfg", "s.txt"}), names(dir)) << signal_number;
  }
}

TEST(Edit, SaveKeepsPermissionBitsAndSymbolicLinks) {
  ScratchDir dir;
  writeFixture(dir);
  fs::permissions(dir.file("s.txt"), fs::perms(0664));
  fs::create_symlink("s.txt", dir.file("link.txt"));
  // A new file would lose the group's write bit to this mask.
  mode_t saved_mask = ::umask(022);
  RunResult r = runInProcess({"EDIT", dir.path(), dir.file("link.txt")}, "2\n3\nN\n");
  ::umask(saved_mask);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(edited("ADC"), dir.read("s.txt"));
  EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
  EXPECT_EQ(fs::perms(0664), fs::status(dir.file("s.txt")).permissions() & fs::perms::mask);
  EXPECT_EQ((std::vector<std::string>{"PD042.cfg", "link.txt", "s.txt"}), names(dir));
}

TEST(Edit, ReadOnlyFileIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  ScratchDir dir;
  writeFixture(dir);
  fs::permissions(dir.file("s.txt"), fs::perms(0444));
  RunResult r = runInProcess({"EDIT", dir.path(), dir.file("s.txt")}, "2\n3\nN\n");
  EXPECT_EQ(1, r.status);
  EXPECT_TRUE(contains(r.err, "Can't write to \"" + dir.file("s.txt") + "\"...\n")) << r.err;
  EXPECT_EQ(dos(kMessage), dir.read("s.txt"));
}

namespace {

// What EDIT says when it cannot save datastring into path.
std::string notSaved(const std::string& path, const std::string& datastring) {
  return "Can't write to \"" + path + "\"...\nYour new Polldeck datastring:\n\n" + datastring +
         "\n\n";
}

// While it lives, files are opened with the rights of the ordinary user
// nobody; root gets its own rights back afterwards. ok is false when the
// system refused the switch.
struct AsNobody {
  AsNobody() : ok(::seteuid(65534) == 0) {}
  ~AsNobody() {
    if (ok && ::seteuid(0) != 0) std::abort();
  }
  bool ok;
};

}  // namespace

// Root may write any file, so a test run as root does the save as an ordinary
// user, in a folder that user may write: only the file's own mode stands in
// the way of replacing it.
TEST(Edit, ReadOnlyFileIsNotReplacedWhenRootRunsTheTests) {
  if (::geteuid() != 0) GTEST_SKIP() << "ReadOnlyFileIsNotReplaced covers other users";
  ScratchDir dir;
  writeFixture(dir);
  fs::permissions(dir.root, fs::perms::all);
  fs::permissions(dir.file("s.txt"), fs::perms(0444));
  RunResult r;
  {
    AsNobody nobody;
    if (!nobody.ok) GTEST_SKIP() << "cannot act as the user nobody here";
    r = runInProcess({"EDIT", dir.path(), dir.file("s.txt")}, "2\n3\nN\n");
  }
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(notSaved(dir.file("s.txt"), "... PD042:ADC"), r.err);
  EXPECT_EQ(dos(kMessage), dir.read("s.txt"));
  EXPECT_EQ((std::vector<std::string>{"PD042.cfg", "s.txt"}), names(dir));
}

#endif
