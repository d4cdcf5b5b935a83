// The program writes the same file bytes, ends with the same status and shows
// the same console text (up to the platform's newline) wherever it runs: each
// case runs once through the built program, which may be the Windows build
// under Wine, and once in-process, and the two runs must agree.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support.h"

namespace fs = std::filesystem;

namespace {

// Plays each table case in two scratch folders that start with the same files, once in process and
// once through the built program, and compares status, console text and folder contents. The
// in-process run is also held against the case's own status and evidence, so two runs that go
// wrong in the same way do not pass. Relative file names work in both because each run starts
// inside its folder. The last test instead compares two spellings of a folder, using the built
// program alone.
const std::string kQuestionnaire =
    "/007/002/0006@\nWhat is your age?\nUnder 20\n20 or over\n@\nDo you smoke?\nYes\nNo\n@\n";
// One question and two answers make the 0003. The cases store it as PD100.cfg, where strings of
// version 1.00 find their questionnaire.
const std::string kOldQuestionnaire = "/100/001/0003@\nTabs or spaces?\nTabs\nSpaces\n@\n";

// A reply quoting an older string, mixed line ends, the writer's own string with
// a signature after it, and a string after the Ctrl-Z that must not count.
const std::string kMessage =
    "Hi Tom,\r\n TB> ... PD007:AA\r\nI agree.\n-- \r\n... PD007:BA  Hanna\r\n\x1a... PD007:BB\r\n";

// Enough questions for EDIT's list to pause for a key.
std::string longQuestionnaire() {
  // 22 questions of three lines each, the question and two answers, give the 0066 in the header.
  std::string text = "/007/022/0066@\n";
  for (int q = 1; q <= 22; ++q) text += "Question " + std::to_string(q) + "?\nYes\nNo\n@\n";
  return text;
}

using Files = std::map<std::string, std::string>;

// Looks at the top level only and reads every entry as a file, so a case must not leave a folder
// behind. The map sorts by name, which makes the order of the directory listing irrelevant.
Files filesIn(const ScratchDir& dir) {
  Files files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.root))
    files[entry.path().filename().string()] = dir.read(entry.path().filename().string());
  return files;
}

RunResult runInProcessIn(const std::string& folder, const std::vector<std::string>& args,
                         const std::string& input) {
  // The working directory belongs to the whole test process, so it is put back before returning;
  // otherwise later tests would start in this case's scratch folder.
  fs::path saved = fs::current_path();
  fs::current_path(folder);
  RunResult result = runInProcess(args, input);
  fs::current_path(saved);
  return result;
}

struct Case {
  const char* name;
  Files files;
  std::vector<std::string> args;
  std::string input;
  int status;            // what the run ends with
  std::string evidence;  // text that one of the files holds afterwards
};

void expectSameRun(const Case& c) {
  SCOPED_TRACE(c.name);
  ScratchDir program, in_process;
  for (const auto& [name, bytes] : c.files) {
    program.write(name, bytes);
    in_process.write(name, bytes);
  }
  RunResult want = runInProcessIn(in_process.root, c.args, c.input);
  RunResult got = runBinary(program.root, c.args, c.input);
  EXPECT_EQ(c.status, want.status);
  // The bytes of all files are joined, the case's input files included. Evidence should therefore
  // be text the inputs lack, unless the case is about a file that stays as it was.
  std::string all;
  for (const auto& [name, bytes] : filesIn(in_process)) all += bytes;
  EXPECT_NE(std::string::npos, all.find(c.evidence)) << c.evidence;

  EXPECT_EQ(want.status, got.status);
  EXPECT_EQ(want.out, got.out);
  EXPECT_EQ(want.err, got.err);
  // Names and bytes both count, so a file left behind by only one of the runs fails the case.
  EXPECT_EQ(filesIn(in_process), filesIn(program));
}

}  // namespace

TEST(PlatformProgram, MakeWritesTheSameBytes) {
  // In the second case tag.txt begins with the banner, which lets MAKE write over it; 7 is
  // refused, the empty line answers that, x is passed over, and 1 and 0 give BA. The third stops
  // after B, so status is 1 and no line end follows.
  const Case cases[] = {
      {"CR LF questionnaire, LF keyboard",
       {{"PD007.cfg", dos(kQuestionnaire)}},
       {"MAKE", "PD007.cfg", "tag.txt"},
       "1\n0\n",
       0,
       "\r\n... PD007:BA\r\n\r\n"},
      {"LF questionnaire ending in Ctrl-Z, CR LF keyboard, a reply out of range",
       {{"PD007.cfg", kQuestionnaire + "\x1a@junk\n"}, {"tag.txt", banner() + "... PD007:AB\n\n"}},
       {"MAKE", "PD007.cfg", "tag.txt"},
       "7\r\n\r\nx\r\n1\r\n0\r\n",
       0,
       "\r\n... PD007:BA\r\n\r\n"},
      {"keyboard input ends after the first reply",
       {{"PD007.cfg", dos(kQuestionnaire)}},
       {"MAKE", "PD007.cfg", "tag.txt"},
       "1\n",
       1,
       "\r\n... PD007:B"},
      {"last reply without a newline",
       {{"PD007.cfg", dos(kQuestionnaire)}},
       {"MAKE", "PD007.cfg", "tag.txt"},
       "1\n0",
       0,
       "\r\n... PD007:BA\r\n\r\n"},
  };
  for (const Case& c : cases) expectSameRun(c);
}

TEST(PlatformProgram, ReadWritesTheSameBytes) {
  const Files files = {{"PD007.cfg", dos(kQuestionnaire)}, {"msg.txt", kMessage}};
  const std::vector<std::string> args = {"READ", "./", "msg.txt", "out.txt"};
  auto with = [&](const std::string& style) {
    std::vector<std::string> all = args;
    all.push_back(style);
    return all;
  };
  // The message holds AA, BA and, after the Ctrl-Z, BB; "20 or over" with "Yes" shows that BA was
  // used. In the tampered string C would be a third answer where the question has two. The failing
  // runs leave their error text in out.txt, where the evidence search finds it.
  const Case cases[] = {
      {"ANSI", files, with("ANSI"), "", 0,
       "\x1b[32mWhat is your age?\x1b[0m\r\n20 or over\r\n\r\n"},
      {"MAIL", files, with("mail"), "", 0, "> Do you smoke?\r\nYes\r\n\r\n"},
      {"plain", files, with("NOANSI"), "", 0, "What is your age?\r\n20 or over\r\n\r\nDo you"},
      {"tampered string",
       {{"PD007.cfg", dos(kQuestionnaire)}, {"msg.txt", "... PD007:BC\n"}},
       with("NOANSI"),
       "",
       0,
       "This person is a loser!"},
      {"version 1.00 string",
       {{"PD100.cfg", kOldQuestionnaire}, {"msg.txt", "... Polldeck1.00:B\r\n"}},
       with("MAIL"),
       "",
       0,
       "> Tabs or spaces?\r\nSpaces\r\n\r\n"},
      {"no datastring",
       {{"msg.txt", "nothing here\r\n"}},
       with("ANSI"),
       "",
       1,
       "No Polldeck datastring was found!\r\n"},
      {"missing message file", {}, with("ANSI"), "", 1, "Can't open \"msg.txt\"...\r\n"},
  };
  for (const Case& c : cases) expectSameRun(c);
}

TEST(PlatformProgram, EditReplacesTheFileWithTheSameBytes) {
  // Replies are a question number from 1, an answer from 0, then y or n for another edit. In the
  // third case 9 is refused, then BA becomes AA and, after y, AB. In the fourth the first empty
  // line answers the pause. The last picks a question but gives no answer, so nothing is changed
  // and status is 1.
  const Case cases[] = {
      {"CR LF keyboard",
       {{"PD007.cfg", dos(kQuestionnaire)}, {"tag.txt", kMessage}},
       {"EDIT", "./", "tag.txt"},
       "2\r\n1\r\nn\r\n",
       0,
       "-- \r\n... PD007:BB  Hanna\r\n\x1a"},
      {"a file that begins with the banner is written anew",
       {{"PD007.cfg", kQuestionnaire}, {"tag.txt", banner() + "... PD007:AA\n"}},
       {"EDIT", "./", "tag.txt"},
       "1\n1\nn\n",
       0,
       "Your new Polldeck datastring:\r\n\r\n... PD007:BA\r\n\r\n"},
      {"out-of-range pick, then two edits",
       {{"PD007.cfg", kQuestionnaire}, {"tag.txt", "... PD007:BA\n"}},
       {"EDIT", "./", "tag.txt"},
       "9\n\n1\n0\ny\n2\n1\n",
       0,
       "... PD007:AB\n"},
      {"the list pauses for a key, CR LF keyboard",
       {{"PD007.cfg", longQuestionnaire()}, {"tag.txt", "... PD007:AAAAAAAAAAAAAAAAAAAAAA\r\n"}},
       {"EDIT", "./", "tag.txt"},
       "\r\n22\r\n1\r\nn\r\n",
       0,
       "... PD007:AAAAAAAAAAAAAAAAAAAAAB\r\n"},
      {"version 1.00 string keeps its format",
       {{"PD100.cfg", kOldQuestionnaire}, {"tag.txt", "... Polldeck1.00:B\r\n"}},
       {"EDIT", "./", "tag.txt"},
       "1\n0\nn\n",
       0,
       "... Polldeck1.00:A\r\n"},
      {"keyboard input ends: the file stays",
       {{"PD007.cfg", kQuestionnaire}, {"tag.txt", "... PD007:BA\n"}},
       {"EDIT", "./", "tag.txt"},
       "2\n",
       1,
       "... PD007:BA\n"},
  };
  for (const Case& c : cases) expectSameRun(c);
}

// On Windows the questionnaire folder is typed the DOS way.
TEST(PlatformProgram, WindowsTakesABackslashFolder) {
  if (!testingWindowsBuild()) GTEST_SKIP() << "only the Windows build reads QUEST\\";
  ScratchDir dir;
  fs::create_directory(dir.file("QUEST"));
  dir.write("QUEST/PD007.cfg", dos(kQuestionnaire));
  dir.write("msg.txt", kMessage);
  // The two runs differ only in the folder's separator and the output name, so their files must
  // match byte for byte.
  RunResult windows = runBinary(dir.root, {"READ", "QUEST\\", "msg.txt", "dos.txt", "ANSI"});
  RunResult posix = runBinary(dir.root, {"READ", "QUEST/", "msg.txt", "posix.txt", "ANSI"});
  EXPECT_EQ(0, windows.status);
  EXPECT_EQ(0, posix.status);
  // Shows that the questionnaire was found; without this, two equal error texts would satisfy the
  // comparison below.
  EXPECT_NE(std::string::npos, dir.read("dos.txt").find("\r\n20 or over\r\n"));
  EXPECT_EQ(dir.read("posix.txt"), dir.read("dos.txt"));
}
