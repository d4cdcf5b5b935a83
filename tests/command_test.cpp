// The command line: keywords, argument counts, the usage text and where it goes.
#include "command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "polldeck.h"
#include "support.h"

namespace {

const char* const kNotEnough = "Not enough arguments.\nTemplate:";
const char* const kWrongKeyword =
    "Wrong keyword! Only use \"MAKE\", \"READ\", \"EDIT\", or \"POLL\"..\nTemplate:";

}  // namespace

TEST(CommandProgram, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, kNotEnough},
      {{"MAKE"}, kNotEnough},
      {{"READ", "q/"}, kNotEnough},
      {{"MAKER", "a", "b"}, kWrongKeyword},
      {{"", "a", "b"}, kWrongKeyword},
      {{"REA", "a", "b"}, kWrongKeyword},
      // Right length, right tail: only the first letter is wrong.
      {{"XEAD", "a", "b"}, kWrongKeyword},
      {{"XDIT", "a", "b"}, kWrongKeyword},
      {{"XAKE", "a", "b"}, kWrongKeyword},
      {{"XOLL", "a", "b"}, kWrongKeyword},
      {{"POLLS", "a", "b"}, kWrongKeyword},
      {{"EDIT", "q/"}, kNotEnough},
      {{"poll", "q/"}, kNotEnough},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    RunResult r = runBinary(dir.root, c.args);
    EXPECT_EQ(1, r.status) << c.message;
    EXPECT_EQ(usage(c.message), r.err);
    EXPECT_EQ("", r.out);
  }
}

// --help and --version are understood only as the one argument; any other
// command line that holds them runs as it always did.
TEST(CommandProgram, HelpAndVersionAloneAnswerOnStandardOutput) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--help"}, 0, usage("Template:"), ""},
      {{"--version"}, 0, "polldeck 1.20\n", ""},
      {{"--HELP"}, 1, "", usage(kNotEnough)},
      {{"-h"}, 1, "", usage(kNotEnough)},
      {{"--version", "x"}, 1, "", usage(kNotEnough)},
      {{"--help", "q/", "m.txt"}, 1, "", usage(kWrongKeyword)},
      {{"READ", "--help", "m.txt"}, 1, "", "Can't open \"m.txt\"...\n\n"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    RunResult r = runBinary(dir.root, c.args);
    EXPECT_EQ(c.status, r.status) << c.args[0];
    EXPECT_EQ(c.out, r.out) << c.args[0];
    EXPECT_EQ(c.err, r.err) << c.args[0];
  }
}

TEST(Command, KeywordIgnoresCase) {
  for (const char* word : {"make", "Make", "MAKE", "mAkE"}) {
    resetState();
    EXPECT_EQ(3, checkKeyWord(word)) << word;
  }
  EXPECT_EQ(1, checkKeyWord("read"));
  EXPECT_EQ(2, checkKeyWord("Edit"));
}

// The usage text goes into a new or empty output file too; an earlier
// datastring file keeps its bytes.
TEST(CommandProgram, MakeWithWrongCountWritesUsageOnlyIntoANewOutputFile) {
  const std::string earlier = dos(banner()) + "this stays";
  for (const std::string& old : {std::string(), earlier}) {
    SCOPED_TRACE(old);
    ScratchDir dir;
    if (!old.empty()) dir.write("out.txt", old);
    RunResult r = runBinary(dir.root, {"MAKE", "a.cfg", "out.txt", "extra"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(usage("Wrong number of arguments"), r.err);
    EXPECT_EQ(old.empty() ? dos(usage("Wrong number of arguments")) : old, dir.read("out.txt"));
  }
}

TEST(CommandProgram, MakeNeverWritesOverItsQuestionnaire) {
  struct Case {
    std::vector<std::string> args;
    std::string named;  // the output file as the message names it
  } cases[] = {
      {{"MAKE", "PD042.cfg", "PD042.cfg"}, "PD042.cfg"},
      {{"make", "PD042.cfg", "./PD042.cfg"}, "./PD042.cfg"},
      {{"MAKE", "./PD042.cfg", "sub/../PD042.cfg"}, "sub/../PD042.cfg"},
      {{"MAKE", "PD042.cfg", "PD042.cfg", "extra"}, "PD042.cfg"},
      // Links only where the Linux build runs; the Wine run skips them.
      {{"MAKE", "PD042.cfg", "hard.cfg"}, "hard.cfg"},
      {{"MAKE", "soft.cfg", "PD042.cfg"}, "PD042.cfg"},
  };
  ScratchDir dir;
  dir.write("PD042.cfg", ageSmokeQuestionnaire("042"));
  std::filesystem::create_directory(dir.file("sub"));
  if (!testingWindowsBuild()) {
    std::filesystem::create_hard_link(dir.file("PD042.cfg"), dir.file("hard.cfg"));
    std::filesystem::create_symlink("PD042.cfg", dir.file("soft.cfg"));
  }
  for (const Case& c : cases) {
    if (testingWindowsBuild() && (c.named == "hard.cfg" || c.args[1] == "soft.cfg")) continue;
    RunResult r = runBinary(dir.root, c.args, "1\n0\n");
    EXPECT_EQ(1, r.status) << c.named;
    EXPECT_EQ("\"" + c.named + "\" is the questionnaire itself; MAKE will not write over it...\n",
              r.err);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(ageSmokeQuestionnaire("042"), dir.read("PD042.cfg")) << c.named;
  }
  // Another file of the same text is another file, kept only because it is
  // not a datastring file.
  dir.write("copy.cfg", ageSmokeQuestionnaire("042"));
  RunResult r = runBinary(dir.root, {"MAKE", "PD042.cfg", "copy.cfg"}, "1\n0\n");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("\"copy.cfg\" is not a Polldeck datastring file; MAKE will not write over it...\n",
            r.err);
  EXPECT_EQ(ageSmokeQuestionnaire("042"), dir.read("copy.cfg"));
}

TEST(Command, OtherUsageErrorsTouchNoFile) {
  ScratchDir dir;
  RunResult r = runInProcess({"WRITE", dir.file("a"), dir.file("b")});
  EXPECT_EQ(1, r.status);
  EXPECT_FALSE(dir.exists("a"));
  EXPECT_FALSE(dir.exists("b"));
}

TEST(CommandProgram, MakeReportsAMissingQuestionnaire) {
  ScratchDir dir;
  RunResult r = runBinary(dir.root, {"make", "PD009.cfg", "out.txt"});
  std::string message = cantOpenCfg("PD009.cfg");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(message + "\n", r.err);
  EXPECT_EQ(dos(message + "\n"), dir.read("out.txt"));
}

TEST(CommandProgram, MakeReportsAMalformedHeaderOnTheConsoleOnly) {
  ScratchDir dir;
  dir.write("bad.cfg", "/001-002/0006@\r\nQ\r\nA\r\n@\r\n");
  dir.write("out.txt", dos(banner()) + "untouched");
  RunResult r = runBinary(dir.root, {"MAKE", "bad.cfg", "out.txt"});
  EXPECT_EQ(20, r.status);
  EXPECT_EQ("Wrong CFG file!\n", r.err);
  EXPECT_EQ(dos(banner()) + "untouched", dir.read("out.txt"));
}

// A questionnaire folder typed without its closing separator is still that
// folder for every mode that takes one; a word that names no folder is joined
// to the file name as typed, as it always was.
TEST(CommandProgram, AQuestionnaireFolderTypedWithoutItsSeparator) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.file("quest"));
  dir.write("quest/PD042.cfg", ageSmokeQuestionnaire("042"));
  // Files whose names begin with a typed word: "questPD042.cfg" beside the
  // folder, and "oldPD042.cfg" that no folder stands in the way of.
  const std::string other =
      "/042/002/0006@\r\nHow old are you?\r\nYoung\r\nOld\r\n@\r\nDo you "
      "smoke?\r\nYes\r\nNo\r\n@\r\n";
  dir.write("questPD042.cfg", other);
  dir.write("oldPD042.cfg", other);
  dir.write("msg.txt", "Hi\r\n... PD042:BA\r\n");
  dir.write("tag.txt", "... PD042:BA\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string err;
    std::string shown;  // what the run wrote, into out.txt or on the console
  } cases[] = {
      {{"READ", "quest", "msg.txt", "out.txt", "NOANSI"},
       "",
       0,
       "",
       "What is your age?\n20 or over"},
      {{"read", "./quest", "msg.txt", "-", "noansi"}, "", 0, "", "What is your age?\n20 or over"},
      {{"READ", "old", "msg.txt", "out.txt", "NOANSI"}, "", 0, "", "How old are you?\nOld"},
      {{"READ", "ques", "msg.txt", "out.txt", "NOANSI"},
       "",
       1,
       cantOpenCfg("quesPD042.cfg") + "\n",
       "Can't open \"quesPD042.cfg\""},
      {{"EDIT", "quest", "tag.txt"}, "2\n1\nN\n", 0, "", "1. What is your age?\n"},
      {{"POLL", "quest", "out.txt", "CSV", "msg.txt"},
       "",
       0,
       "",
       "PD042,1,What is your age?,1,20 or over,1\n"},
      {{"POLL", "old", "-", "CSV", "msg.txt"}, "", 0, "", "PD042,1,How old are you?,1,Old,1\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.file("out.txt"));
    RunResult r = runBinary(dir.root, c.args, c.input);
    std::string what = c.args[0] + " " + c.args[1];
    std::string written = dir.read("out.txt");
    written.erase(std::remove(written.begin(), written.end(), '\r'), written.end());
    EXPECT_EQ(c.status, r.status) << what;
    EXPECT_EQ(c.err, r.err) << what;
    EXPECT_NE(std::string::npos, (written + r.out).find(c.shown))
        << what << ": " << written << r.out;
  }
  EXPECT_NE(std::string::npos, dir.read("tag.txt").find("... PD042:BB\r\n"));
}
