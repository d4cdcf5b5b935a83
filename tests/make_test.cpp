// MAKE through the program: the interview on the console and the file it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <streambuf>

#include "command.h"
#include "polldeck.h"
#include "support.h"

namespace {

// Runs MAKE with scripted replies and compares its exit status, console output, error output and
// the exact bytes of the file it leaves. Most tests start the built program in a fresh ScratchDir,
// while the last two run it inside the test process, to look at the file between replies or to
// limit how far it can grow. Expected files come from fileUpTo, and expected consoles are put
// together from ageScreen and smokeScreen in the order the interview shows them.
const std::string kAgeSmoke = ageSmokeQuestionnaire("001");

const std::string kInstruction = "Put the following (tag)line in all your future messages.\n\n";
const std::string kDone = "Done! Your Polldeck datastring has been generated.\n\n";

// The file MAKE writes, up to and including datastring.
std::string fileUpTo(const std::string& datastring) {
  // Only the banner and instruction go through dos; the datastring is appended as it is. A
  // finished file therefore needs "\r\n\r\n" added by the caller, and an interrupted one is
  // compared without it.
  return dos(banner() + kInstruction) + datastring;
}

std::string ageScreen() {
  return questionScreen(1, 2, "What is your age?", {"Under 20", "20 or over"});
}

std::string smokeScreen() {
  return questionScreen(2, 2, "Do you smoke?", {"Yes", "No"});
}

}  // namespace

TEST(MakeProgram, WritesTheDatastringFile) {
  ScratchDir dir;
  dir.write("PD001.cfg", kAgeSmoke);
  // The x is passed over without a message, 7 is refused, and the empty line answers "Press
  // return.", after which the question is shown again. Then 1 gives B and 0 gives A.
  RunResult r = runBinary(dir.root, {"MAKE", "PD001.cfg", "mystring.txt"}, "x\n7\n\n1\n0\n");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(fileUpTo("... PD001:BA") + "\r\n\r\n", dir.read("mystring.txt"));
  EXPECT_EQ(ageScreen() + "Please choose between 0 and 1!\n\nPress return." + ageScreen() +
                smokeScreen() + kDone,
            r.out);
  EXPECT_EQ("", r.err);
}

TEST(MakeProgram, ZeroQuestionsWriteThePrefixOnly) {
  ScratchDir dir;
  dir.write("PD042.cfg", "/042/000/0000\r\n");
  RunResult r = runBinary(dir.root, {"make", "PD042.cfg", "out.txt"});
  EXPECT_EQ(0, r.status);
  // With no questions the datastring stops at the colon, yet the file still gets the line ends of
  // a finished one.
  EXPECT_EQ(fileUpTo("... PD042:") + "\r\n\r\n", dir.read("out.txt"));
  EXPECT_EQ(kDone, r.out);
}

// A new file is there before the first question and keeps every answer given
// before the input ran out; an earlier datastring file keeps every byte.
TEST(MakeProgram, InputEndingEarlyKeepsWhatWasWritten) {
  struct Case {
    std::string old_contents;  // empty: no file beforehand
    std::string input;
    std::string datastring;
    std::string screens;
  };
  // A datastring file of an earlier run, which only a complete one replaces.
  const std::string old = fileUpTo("... PD001:AA") + "\r\n\r\n";
  // In the last case 1 is stored as B, 5 is refused, and the input ends while the program waits
  // for return, so the second question is not shown again.
  const Case cases[] = {
      {"", "", "... PD001:", ageScreen()},
      {"", "1\n", "... PD001:B", ageScreen() + smokeScreen()},
      {old, "", "... PD001:", ageScreen()},
      {old, "x\n\n", "... PD001:", ageScreen()},
      {old, "1\n", "... PD001:B", ageScreen() + smokeScreen()},
      {old, "1\n5\n", "... PD001:B",
       ageScreen() + smokeScreen() + "Please choose between 0 and 1!\n\nPress return."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ScratchDir dir;
    dir.write("PD001.cfg", kAgeSmoke);
    if (!c.old_contents.empty()) dir.write("out.txt", c.old_contents);
    RunResult r = runBinary(dir.root, {"MAKE", "PD001.cfg", "out.txt"}, c.input);
    EXPECT_EQ(1, r.status);
    // A new file holds the partial datastring without closing line ends, while an earlier file
    // must come back byte for byte.
    EXPECT_EQ(c.old_contents.empty() ? fileUpTo(c.datastring) : c.old_contents,
              dir.read("out.txt"));
    // The end of input adds one newline after whatever was shown last.
    EXPECT_EQ(c.screens + "\n", r.out);
    EXPECT_EQ(kNoMoreInput, r.err);
  }
}

TEST(MakeProgram, QuestionWithoutAnswersRepeatsUntilTheInputEnds) {
  ScratchDir dir;
  dir.write("PD001.cfg", "/001/002/0004@\r\nFirst?\r\nYes\r\nNo\r\n@\r\nSecond?\r\n@\r\n");
  // The first 0 answers "First?" with A. The second question has no answers, so its highest choice
  // is 0 - 1 = -1 and both 0 and 1 are refused, each refusal using up one empty line. The third
  // showing meets the end of input.
  RunResult r = runBinary(dir.root, {"MAKE", "PD001.cfg", "out.txt"}, "0\n0\n\n1\n\n");
  std::string second = questionScreen(2, 2, "Second?", {});
  std::string refused = "Please choose between 0 and -1!\n\nPress return.";
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(questionScreen(1, 2, "First?", {"Yes", "No"}) + second + refused + second + refused +
                second + "\n",
            r.out);
  EXPECT_EQ(fileUpTo("... PD001:A"), dir.read("out.txt"));
}

TEST(MakeProgram, OutputFileThatCannotBeOpened) {
  // One path lies in a folder that does not exist, the other names a folder itself. The empty
  // console shows that MAKE gives up before the first question.
  for (std::string path : {"missing/out.txt", "folder"}) {
    ScratchDir dir;
    dir.write("PD001.cfg", kAgeSmoke);
    std::filesystem::create_directory(dir.file("folder"));
    RunResult r = runBinary(dir.root, {"MAKE", "PD001.cfg", path}, "1\n0\n");
    EXPECT_EQ(1, r.status) << path;
    EXPECT_EQ("Can't open \"" + path + "\"!\n", r.err);
    EXPECT_EQ("", r.out);
    // MAKE must not create the parent folder to make the path work.
    EXPECT_FALSE(dir.exists("missing"));
  }
}

// A full disk must not pass for a saved datastring.
TEST(MakeProgram, OutputFileThatCannotBeWritten) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  ScratchDir dir;
  dir.write("PD001.cfg", kAgeSmoke);
  // On Linux /dev/full can be opened but every write to it fails for lack of space, so this
  // reaches the write failure and not the open failure. The interview still runs to its end, and
  // the datastring goes to the error output in place of the "Done!" text.
  RunResult r = runBinary(dir.root, {"MAKE", "PD001.cfg", "/dev/full"}, "1\n0\n");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("Can't write to \"/dev/full\"...\nYour new Polldeck datastring:\n\n... PD001:BA\n\n",
            r.err);
  EXPECT_EQ(ageScreen() + smokeScreen(), r.out);
}

// 75 answers make a datastring line longer than 80 characters; READ must get
// every one of them back.
TEST(MakeProgram, SeventyFiveQuestionsRoundTripThroughRead) {
  const int kQuestions = 75;
  std::string body, input, answers, report;
  int slots = 0;
  for (int q = 0; q < kQuestions; ++q) {
    // Counts run from 2 to 6, and the remainder keeps the choice below the count. For q = 3 the
    // count is 5 and the choice 21 % 5 = 1, which is letter B.
    int count = 2 + q % 5;
    int chosen = (q * 7) % count;
    std::string question = "Question number " + std::to_string(q + 1) + "?";
    body += question + "\r\n";
    for (int n = 0; n < count; ++n) body += "Answer " + std::to_string(n) + "\r\n";
    body += "@\r\n";
    // Each question takes one slot more than it has answers. The 75 questions have 300 answers, so
    // the header becomes /007/075/0375@.
    slots += count + 1;
    input += std::to_string(chosen) + "\n";
    answers += static_cast<char>('A' + chosen);
    report += question + "\nAnswer " + std::to_string(chosen) + "\n\n";
  }
  char header[32];
  std::snprintf(header, sizeof header, "/007/%03d/%04d@\r\n", kQuestions, slots);
  ScratchDir dir;
  dir.write("PD007.cfg", header + body);
  RunResult made = runBinary(dir.root, {"MAKE", "PD007.cfg", "mine.txt"}, input);
  ASSERT_EQ(0, made.status);
  std::string datastring = "... PD007:" + answers;
  // The prefix "... PD007:" is 10 characters and the answers are 75. The check makes sure the line
  // really passes 80 before READ is tried on it.
  ASSERT_EQ(85u, datastring.size());
  EXPECT_EQ(fileUpTo(datastring) + "\r\n\r\n", dir.read("mine.txt"));

  RunResult read = runBinary(dir.root, {"READ", dir.path(), "mine.txt", "profile.txt", "NOANSI"});
  EXPECT_EQ(0, read.status);
  EXPECT_EQ(dos(banner() + report), dir.read("profile.txt"));
}

TEST(MakeProgram, ShippedQuestionnaire) {
  ScratchDir dir;
  // The sixteen replies map one to one onto the letters. The reply 10 is read as one number and
  // gives K, not as 1 followed by 0.
  RunResult r = runBinary(dir.root, {"MAKE", sourcePath("questionnaires/PD001.cfg"), "out.txt"},
                          "2\n0\n1\n3\n1\n0\n2\n0\n1\n3\n10\n3\n0\n1\n2\n4\n");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(fileUpTo("... PD001:CABDBACABDKDABCE") + "\r\n\r\n", dir.read("out.txt"));
  EXPECT_NE(std::string::npos, r.out.find("Question 16 of 16\n"));
}

namespace {

// A keyboard that hands out its next reply only when the program asks for
// more input, and notes what the output file held at that moment.
struct WatchingKeyboard : std::streambuf {
  WatchingKeyboard(const ScratchDir& dir, std::string file, std::vector<std::string> replies)
      : dir(dir), file(std::move(file)), replies(std::move(replies)) {}

  // The stream calls this only once the current reply is used up, so the file is recorded before
  // the next reply is handed over. Replies must not be empty, because the first character is
  // returned at once. The call that reports the end records nothing.
  int_type underflow() override {
    if (next == replies.size()) return traits_type::eof();
    seen.push_back(dir.read(file));
    reply = replies[next++];
    // The read pointers point into the reply member, so they must be set again after each
    // assignment to it.
    setg(&reply[0], &reply[0], &reply[0] + reply.size());
    // The conversion keeps a character with a negative value from being taken for the end of
    // input.
    return traits_type::to_int_type(reply[0]);
  }

  const ScratchDir& dir;
  std::string file;
  std::vector<std::string> replies;
  std::size_t next = 0;
  std::string reply;
  std::vector<std::string> seen;  // the file, each time a reply was wanted
};

}  // namespace

// The README promises that each answer is in the file the moment it is given.
TEST(Make, EveryAnswerIsInTheFileBeforeTheNextQuestion) {
  ScratchDir dir;
  dir.write("PD001.cfg",
            "/001/003/0009@\r\n"
            "What is your age?\r\nUnder 20\r\n20 or over\r\n@\r\n"
            "Do you smoke?\r\nYes\r\nNo\r\n@\r\n"
            "Coffee or tea?\r\nCoffee\r\nTea\r\n@\r\n");
  WatchingKeyboard keyboard(dir, "out.txt", {"1\n", "0\n", "7\n", "\n", "1\n"});
  std::istream in(&keyboard);
  std::string cfg = dir.file("PD001.cfg");
  std::string out = dir.file("out.txt");
  const char* argv[] = {"polldeck", "MAKE", cfg.c_str(), out.c_str()};
  int status;
  {
    // The block ends the capture before the checks run. The stream and its keyboard are declared
    // outside it, so they outlive the console object.
    CapturedConsole console;
    con_in = &in;
    status = runPolldeck(4, argv);
  }
  EXPECT_EQ(0, status);
  // One entry per reply: the bare prefix before the first, then B, then BA. The refused 7 and the
  // empty line after it leave the file at BA until the last reply is given.
  EXPECT_EQ((std::vector<std::string>{fileUpTo("... PD001:"), fileUpTo("... PD001:B"),
                                      fileUpTo("... PD001:BA"), fileUpTo("... PD001:BA"),
                                      fileUpTo("... PD001:BA")}),
            keyboard.seen);
  EXPECT_EQ(fileUpTo("... PD001:BAB") + "\r\n\r\n", dir.read("out.txt"));
}

#ifndef _WIN32
// A disk that fills up loses no answer: the datastring is shown to be copied
// by hand, and an earlier datastring file keeps every byte.
TEST(Make, AFullDiskShowsTheDatastring) {
  const std::string earlier = fileUpTo("... PD001:AA") + "\r\n\r\n";
  for (const std::string& old : {std::string(), earlier}) {
    SCOPED_TRACE(old.empty() ? "a new file" : "an earlier file");
    ScratchDir dir;
    dir.write("PD001.cfg", kAgeSmoke);
    if (!old.empty()) dir.write("out.txt", old);
    RunResult r;
    {
      // The limit object lives only for the run: the input files are written before it exists and
      // the results are read after it is gone.
      SmallFileLimit limit;
      r = runInProcess({"MAKE", dir.file("PD001.cfg"), dir.file("out.txt")}, "1\n0\n");
    }
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("Can't write to \"" + dir.file("out.txt") +
                  "\"...\nYour new Polldeck datastring:\n\n... PD001:BA\n\n",
              r.err);
    EXPECT_EQ(ageScreen() + smokeScreen(), r.out);
    if (!old.empty()) {
      EXPECT_EQ(old, dir.read("out.txt"));
    }
    // Exactly these two names may remain, so a failed run leaves no extra file behind, and out.txt
    // is there even when it was new. Directory order is unspecified, hence the sort, which puts
    // the capital P before the small o.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.root))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"PD001.cfg", "out.txt"}), names);
  }
}
#endif
