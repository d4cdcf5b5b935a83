// READ through the built program: how it fails, and the shipped example end to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support.h"

namespace {

// The number 002 ties this text to the file name PD002.cfg and to the PD002 in the messages, by
// which READ finds its questionnaire.
const std::string kAgeSmoke = ageSmokeQuestionnaire("002");

// On the console, printed as a line.
std::string missingCfgLine(const std::string& path) { return cantOpenCfg(path) + "\n"; }

// Reads a file of the source tree whole, in binary mode so that its line ends reach the copy
// unchanged. A file that can't be opened gives an empty string here, not an error.
std::string sourceFile(const std::string& relative) {
  std::ifstream in(sourcePath(relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Each case is one run in the same folder. With all four arguments given, a message or
// questionnaire that can't be opened and a message without a string are reported in out.txt as
// well as on the error console; a malformed questionnaire leaves no out.txt.
TEST(ReadProgram, Failures) {
  ScratchDir dir;
  // READ joins its folder argument and the file name with nothing in between, so the cases pass q/
  // with its slash; nofolder without one becomes nofolderPD002.cfg.
  std::filesystem::create_directory(dir.file("q"));
  // Serves as message path in one case and as report path in another: it exists, but is neither a
  // message nor a file to write to.
  std::filesystem::create_directory(dir.file("afolder"));
  dir.write("q/PD002.cfg", kAgeSmoke);
  // The header has a '-' where a '/' must stand, which ends the loader with status 20.
  dir.write("q/PD003.cfg", "/003-002/0006@\r\nQ\r\nA\r\n@\r\n");
  dir.write("msg.txt", "Hi\r\n... PD002:BA\r\n");
  dir.write("none.txt", "Hi, no tagline today.\r\n");
  dir.write("nocfg.txt", "... PD009:BA\r\n");
  dir.write("badcfg.txt", "... PD003:BA\r\n");
  const std::string missing = "<missing>";
  const std::string none = "No Polldeck datastring was found!\n";
  const std::string wrong_count = usage("Wrong number of arguments...");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string out_file;  // what out.txt holds afterwards, as written
  } cases[] = {
      {{"READ", "q/", "nomsg.txt", "out.txt", "plain"},
       1,
       "Can't open \"nomsg.txt\"...\n\n",
       "Can't open \"nomsg.txt\"...\n\n"},
      {{"READ", "q/", "afolder", "out.txt", "plain"},
       1,
       "\"afolder\" is a folder, not a message file...\n",
       "\"afolder\" is a folder, not a message file...\n"},
      {{"READ", "q/", "none.txt", "out.txt", "plain"}, 1, none, none + "\n"},
      {{"READ", "q/", "nocfg.txt", "out.txt", "ANSI"},
       1,
       missingCfgLine("q/PD009.cfg"),
       missingCfgLine("q/PD009.cfg")},
      {{"READ", "nofolder", "msg.txt", "out.txt", "ANSI"},
       1,
       missingCfgLine("nofolderPD002.cfg"),
       missingCfgLine("nofolderPD002.cfg")},
      {{"READ", "q/", "badcfg.txt", "out.txt", "plain"}, 20, "Wrong CFG file!\n", missing},
      {{"READ", "q/", "msg.txt", "nodir/out.txt", "plain"},
       1,
       "Can't open \"nodir/out.txt\"...\n",
       missing},
      {{"READ", "q/", "msg.txt", "afolder", "plain"}, 1, "Can't open \"afolder\"...\n", missing},
      // Without exactly four arguments after READ the message is still
      // searched and the questionnaire loaded first, and no file gets a copy.
      {{"READ", "q/", "msg.txt"}, 1, wrong_count, missing},
      {{"READ", "q/", "msg.txt", "out.txt"}, 1, wrong_count, missing},
      {{"READ", "q/", "msg.txt", "out.txt", "plain", "more"}, 1, wrong_count, missing},
      {{"READ", "q/", "nomsg.txt"}, 1, "Can't open \"nomsg.txt\"...\n\n", missing},
      {{"READ", "q/", "none.txt", "out.txt"}, 1, none, missing},
      {{"READ", "q/", "nocfg.txt"}, 1, missingCfgLine("q/PD009.cfg"), missing},
      {{"READ", "q/", "badcfg.txt", "out.txt"}, 20, "Wrong CFG file!\n", missing},
  };
  for (const Case& c : cases) {
    std::string what = c.args[2] + " with " + std::to_string(c.args.size()) + " words";
    // An out.txt left by the case before would make a run that writes nothing look as if it had
    // written; the cases that expect no file depend on this.
    std::filesystem::remove(dir.file("out.txt"));
    RunResult r = runBinary(dir.root, c.args);
    EXPECT_EQ(c.status, r.status) << what;
    EXPECT_EQ(c.err, r.err) << what;
    EXPECT_EQ("", r.out) << what;
    // The cases hold bare newlines and dos() gives the CRLF form found in the file; the marker for
    // a missing file is compared as it is.
    EXPECT_EQ(c.out_file == missing ? missing : dos(c.out_file), dir.read("out.txt")) << what;
  }
}

TEST(ReadProgram, ShippedExamples) {
  ScratchDir dir;
  // The names below carry the folder part, so the folder must exist before the copies are written.
  // Working on copies keeps profile.txt out of the source tree.
  std::filesystem::create_directory(dir.file("questionnaires"));
  // Both are copied because the number in a message's string decides which one READ opens.
  for (const char* name : {"questionnaires/PD001.cfg", "questionnaires/PD100.cfg"})
    dir.write(name, sourceFile(name));
  dir.write("message.txt", sourceFile("examples/message.txt"));
  dir.write("old-message.txt", sourceFile("examples/old-message.txt"));
  struct Case {
    const char* message;
    const char* style;
    std::string profile;
  } cases[] = {
      {"message.txt", "NOANSI",
       "How old are you?\n26 to 35\n\n"
       "Where do you usually read your mail?\nAt home\n\n"
       "How many years have you been online?\nTen or more\n\n"
       "What is your favourite kind of message board?\nTechnical help\n\n"
       "Which operating system do you use most?\nLinux\n\n"
       "Which editor do you write your messages in?\nA separate text editor\n\n"
       "Coffee or tea?\nBoth, depending on the day\n\n"
       "Are you a night owl?\nYes, I read mail after midnight\n\n"
       "How do you quote when you reply?\nOnly the lines I answer\n\n"
       "How long is your signature?\nTwo or three lines\n\n"
       "What is your favourite kind of music?\nReggae\n\n"
       "How many messages do you write in a week?\nSix to twenty\n\n"
       "How do you prefer to be addressed?\nBy my handle\n\n"
       "Do you use smileys in your messages?\nNow and then\n\n"
       "What do you do when a thread goes off topic?\nSteer it back\n\n"
       "Pets at home?\nCats\n\n"},
      {"old-message.txt", "MAIL",
       "> How old are you?\n21 to 40\n\n"
       "> Are you male or female?\nMale\n\n"
       "> What kind of computer do you own?\nIBM compatible\n\n"
       "> How fast is your modem?\n14400\n\n"
       "> What do you like most about boards?\nEchomail\n\n"
       "> Do you run a board yourself?\nNot yet, but I plan to\n\n"
       "> What do you drink while online?\nCoffee\n\n"},
  };
  for (const Case& c : cases) {
    RunResult r =
        runBinary(dir.root, {"READ", "questionnaires/", c.message, "profile.txt", c.style});
    EXPECT_EQ(0, r.status) << c.message;
    EXPECT_EQ("", r.out) << c.message;
    EXPECT_EQ("", r.err) << c.message;
    // Both cases write to the same profile.txt and nothing removes it in between, so the second
    // comparison also fails if READ appends instead of replacing.
    EXPECT_EQ(dos(banner() + c.profile), dir.read("profile.txt")) << c.message;
  }
}

// As a message path a bare - means standard input, as a report path standard output. The cases mix
// these with real files, and cover failures too, to pin down which stream gets which text.
TEST(ReadProgram, DashIsStandardInputAndOutput) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.file("q"));
  dir.write("q/PD002.cfg", kAgeSmoke);
  dir.write("msg.txt", "Hi\r\n... PD002:BA\r\n");
  // A decoy: its AB gives Under 20 and No, while the piped BA gives 20 or over and Yes, so the
  // report shows which of the two was read.
  dir.write("-", "A file named so\r\n... PD002:AB\r\n");
  const std::string message = "Hi,\n... PD002:BA\n";
  const std::string profile = banner() + "What is your age?\n20 or over\n\nDo you smoke?\nYes\n\n";
  const std::string none = "No Polldeck datastring was found!\n";
  struct Case {
    std::vector<std::string> args;
    std::string input;  // through a pipe
    int status;
    std::string out;
    std::string err;
    std::string report;  // out.txt afterwards
  } cases[] = {
      {{"READ", "q/", "-", "-", "NOANSI"}, message, 0, profile, "", "<missing>"},
      {{"read", "q/", "-", "out.txt", "NOANSI"}, message, 0, "", "", dos(profile)},
      {{"READ", "q/", "msg.txt", "-", "MAIL"},
       "",
       0,
       banner() + "> What is your age?\n20 or over\n\n> Do you smoke?\nYes\n\n",
       "",
       "<missing>"},
      {{"READ", "q/", "-", "-", "NOANSI"},
       "... PD002:B\n",
       0,
       banner() + "This is not a real Polldeck string...\n",
       "",
       "<missing>"},
      {{"READ", "q/", "-", "-", "NOANSI"},
       "... PD002:BC\n",
       0,
       banner() +
           "This person is a loser! Why?\nBecause he deliberately tried to make Polldeck fuck up "
           "its output...\n\n\n",
       "",
       "<missing>"},
      // Errors reach the error console once, and no file named "-" appears.
      {{"READ", "q/", "-", "-", "NOANSI"}, "", 1, "", none, "<missing>"},
      {{"READ", "q/", "-", "-", "NOANSI"}, "Hi, no tagline.\n", 1, "", none, "<missing>"},
      {{"READ", "q/", "-", "-", "NOANSI"},
       "... PD009:BA\n",
       1,
       "",
       missingCfgLine("q/PD009.cfg"),
       "<missing>"},
      // A file really named "-" is reached as ./-.
      {{"READ", "q/", "./-", "out.txt", "NOANSI"},
       message,
       0,
       "",
       "",
       dos(banner() + "What is your age?\nUnder 20\n\nDo you smoke?\nNo\n\n")},
  };
  for (const Case& c : cases) {
    // Only two cases write out.txt; the others expect it to be absent and would otherwise see the
    // report of an earlier case.
    std::filesystem::remove(dir.file("out.txt"));
    RunResult r = runBinaryPiped(dir.root, c.args, c.input);
    std::string what = c.args[2] + " " + c.args[3] + " " + c.input;
    EXPECT_EQ(c.status, r.status) << what;
    EXPECT_EQ(c.out, r.out) << what;
    EXPECT_EQ(c.err, r.err) << what;
    EXPECT_EQ(c.report, dir.read("out.txt")) << what;
    // Checked after each run, because a report path of - taken as a file name would overwrite the
    // decoy.
    EXPECT_EQ("A file named so\r\n... PD002:AB\r\n", dir.read("-")) << what;
  }
}

// The last string in the message counts: each filler line says AA, which would give Under 20, and
// only the final BA gives 20 or over. Input cut off early therefore shows up as a wrong first
// answer.
TEST(ReadProgram, ALongPipedMessage) {
  // Far more than one read of the pipe, with the writer's string at the end.
  ScratchDir dir;
  dir.write("PD002.cfg", kAgeSmoke);
  std::string message;
  // A filler line is 59 bytes, so the loop stops just past 5 MiB, after 88863 lines.
  while (message.size() < (std::size_t{5} << 20))
    message += "... PD002:AA quoted from an older message, line after line\n";
  message += "Bye\n... PD002:BA\n";
  RunResult r = runBinaryPiped(dir.root, {"READ", "./", "-", "-", "NOANSI"}, message);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(banner() + "What is your age?\n20 or over\n\nDo you smoke?\nYes\n\n", r.out);
}

// MAKE and EDIT take - as an ordinary file name, unlike READ. The two runs share that file, so
// their order matters: EDIT changes what MAKE left.
TEST(ReadProgram, MakeAndEditKeepAFileNamedDash) {
  ScratchDir dir;
  dir.write("PD002.cfg", kAgeSmoke);
  // Answers are typed as numbers from 0: 1 picks the second answer of the first question and 0 the
  // first answer of the next, hence BA.
  RunResult made = runBinary(dir.root, {"MAKE", "PD002.cfg", "-"}, "1\n0\n");
  EXPECT_EQ(0, made.status);
  EXPECT_NE(std::string::npos, dir.read("-").find("\r\n... PD002:BA\r\n"));
  // Questions are counted from 1 but answers from 0, so 2 and then 1 gives the second question its
  // second answer, turning BA into BB.
  RunResult edited = runBinary(dir.root, {"EDIT", "./", "-"}, "2\n1\nn\n");
  EXPECT_EQ(0, edited.status);
  EXPECT_NE(std::string::npos, dir.read("-").find("\r\n... PD002:BB\r\n"));
}
