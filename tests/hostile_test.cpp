// Hostile input through the program: every row ends with the program's own
// message and status, and leaves exactly the files it should.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// Stands in a Files map where a file's bytes would, for the setup, the snapshot and the expected
// state alike. No row may use this text as a file's real content.
const char* const kFolder = "<folder>";

const std::string kAgeSmoke = ageSmokeQuestionnaire("001");
const char* const kMessage = "Hi all,\r\n... PD001:BA\r\nBye\r\n";

const char* const kWrongCfg = "Wrong CFG file!\n";
// Written to the report, not the console, when the datastring has fewer letters than the
// questionnaire has questions, such as "B" for two questions.
const char* const kNotReal = "This is not a real Polldeck string...\n";
// Also written to the report, with status 0, when a letter or the questionnaire's counts do not
// fit the questions found, as with "AAA" where the third question has no text or answers.
const char* const kLoser =
    "This person is a loser! Why?\nBecause he deliberately tried to make Polldeck fuck up its "
    "output...\n\n\n";

// A literal's bytes, NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
  // The length is given because a constructor from a bare pointer would stop at the first NUL. N
  // counts the closing NUL, so "1\0\n0\n" has N = 6 and yields 5 bytes.
  return std::string(literal, N - 1);
}

std::string cantOpen(const std::string& path) {
  return "Can't open \"" + path + "\"...\n";
}

// READ and EDIT read one message file; POLL is the mode that takes folders.
const char* const kFolderGiven = "\"adir\" is a folder, not a message file...\n";

// A plain-style report of question and answer pairs, as a file.
std::string report(const std::vector<std::pair<std::string, std::string>>& blocks) {
  std::string text = banner();
  for (const auto& [question, answer] : blocks) text += question + "\n" + answer + "\n\n";
  return dos(text);
}

// For reports whose body is a notice instead of question and answer pairs.
std::string reportOf(const std::string& body) {
  return dos(banner() + body);
}

// The report for kMessage: in "BA" the first letter picks the second answer to the age question,
// the second letter the first answer to the smoking question.
const std::string kAgeSmokeBA =
    report({{"What is your age?", "20 or over"}, {"Do you smoke?", "Yes"}});

// MAKE's file up to its answers.
std::string madeSoFar(const std::string& answers, const std::string& number = "001") {
  // Ends right after the letters, without a newline, because this is also what MAKE leaves behind
  // when its input runs out: one accepted reply of 1 gives a file ending in "PD001:B".
  return dos(banner() + "Put the following (tag)line in all your future messages.\n\n... PD" +
             number + ":" + answers);
}

// The line ends are written out as \r\n here because madeSoFar has already put its text through
// dos().
std::string made(const std::string& answers) {
  return madeSoFar(answers) + "\r\n\r\n";
}

// A questionnaire of count questions with the answers Yes and No each.
std::string yesNoQuestions(int count) {
  char header[32];
  // The last number counts three lines a question, its text and two answers, and leaves out the
  // '@' lines: 25 questions give "/001/025/0075@".
  std::snprintf(header, sizeof header, "/001/%03d/%04d@\n", count, count * 3);
  std::string text = header;
  for (int i = 1; i <= count; ++i) text += "Question " + std::to_string(i) + "?\nYes\nNo\n@\n";
  return text;
}

std::string yesNoReport(const std::string& answers) {
  std::vector<std::pair<std::string, std::string>> blocks;
  // Questions are numbered from 1 and letters indexed from 0, so answers[0] belongs to "Question
  // 1?".
  for (std::size_t i = 0; i < answers.size(); ++i)
    blocks.push_back({"Question " + std::to_string(i + 1) + "?", answers[i] == 'A' ? "Yes" : "No"});
  return report(blocks);
}

std::string alternating(std::size_t length) {
  std::string answers;
  // The pattern has a period of three, "BAABAA...", so a lost or shifted letter shows up in the
  // report. With 999 letters the last index is 998, and 998 % 3 is 2, so the last one is 'A'; the
  // EDIT row relies on that when it changes it to 'B'.
  for (std::size_t i = 0; i < length; ++i) answers += i % 3 ? 'A' : 'B';
  return answers;
}

// Bytes from a fixed seed, the same on every platform.
std::string randomBytes(std::size_t count) {
  // The standard fixes the numbers this generator gives for a seed. They are used directly because
  // the results of a library distribution may differ between implementations.
  std::mt19937 gen(1995);
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(gen() & 0xff);
  return bytes;
}

struct Case {
  std::string name;
  Files files;  // written before the run; kFolder makes a folder
  // Paths in here are relative to the scratch folder, where the program is started.
  std::vector<std::string> args;
  // After these bytes the input is at its end, so a row can cut the program off at a chosen
  // prompt.
  std::string input;
  int status;
  // Compared in full, so an empty string demands a silent console error stream. Normal console
  // output is not compared.
  std::string err;
  // What must stand afterwards where it differs from files. Every other file
  // must be unchanged, and no other file may appear.
  Files after;
};

// The rows pin down what a failure leaves behind. A bad header gives status 20 and no output file
// at all. MAKE opens its output once the header is accepted, so input that ends early gives status
// 1 and a file with the letters so far. EDIT changes msg.txt only in rows that end with status 0;
// in its failing rows the message stays as it was. When READ cannot open the questionnaire or is
// given a folder as message, the same text goes to both the console and the report.
std::vector<Case> hostileCases() {
  const std::vector<std::string> make = {"MAKE", "q.cfg", "out.txt"};
  // "q/" is a prefix to which the name from the message is added: PD001 leads to q/PD001.cfg and
  // PD042 to q/PD042.cfg.
  const std::vector<std::string> read = {"READ", "q/", "msg.txt", "out.txt", "NOANSI"};
  // EDIT has no output argument; it writes its result back into msg.txt.
  const std::vector<std::string> edit = {"EDIT", "q/", "msg.txt"};
  const std::string q999 = yesNoQuestions(999);
  const std::string a999 = alternating(999);
  // Replies count from 0, so a 1 picks the second answer, and 999 of them make a datastring of 999
  // times 'B'.
  std::string ones;
  for (int i = 0; i < 999; ++i) ones += "1\n";
  // The number fits a pause after every 20 questions: 49 * 20 = 980, with 19 left over. With fewer
  // newlines a pause would swallow the "999" meant for the question prompt.
  const std::string pauses(49, '\n');  // the 999-question list pauses 49 times
  // That is 3,145,728 bytes. The row puts it both before and after the tag, so the tag has to be
  // found in the middle of a line of over 6 MiB.
  const std::string line(3 << 20, 'x');
  // The header counts three questions but two follow. READ gets a third letter and MAKE a third
  // reply, and neither has a question to go with it.
  const std::string too_many_questions =
      "/001/003/0006@\nWhat is your age?\nUnder 20\n"
      "20 or over\n@\nDo you smoke?\nYes\nNo\n@\n";
  // clang-format off
  return {
      // name, files, arguments, keyboard, status, console error, files afterwards
      {"empty CFG for MAKE", {{"q.cfg", ""}}, make, "", 20, kWrongCfg, {}},
      {"empty CFG for READ", {{"q/PD001.cfg", ""}, {"msg.txt", kMessage}}, read, "", 20,
       kWrongCfg, {}},
      {"random bytes as CFG", {{"q.cfg", randomBytes(5000)}}, make, "1\n", 20, kWrongCfg, {}},
      {"random body after a sound header", {{"q.cfg", "/001/002/0006@\n" + randomBytes(5000)}},
       make, "", 1, kNoMoreInput, {{"out.txt", madeSoFar("")}}},
      {"NUL bytes end question and answer texts",
       {{"q/PD001.cfg", bytes("/001/002/0006@\nWhat is\0 your age?\nUnder\0 20\n20 or over\n"
                              "@\nDo you\0 smoke?\nYes\nNo\n@\n")}, {"msg.txt", kMessage}},
       read, "", 0, "", {{"out.txt", report({{"What is", "20 or over"}, {"Do you", "Yes"}})}}},
      {"NUL byte ends the datastring",
       {{"q/PD001.cfg", kAgeSmoke}, {"msg.txt", bytes("... PD001:B\0A\r\n")}},
       read, "", 0, "", {{"out.txt", reportOf(kNotReal)}}},
      {"NUL byte after a typed number", {{"q.cfg", kAgeSmoke}}, make, bytes("1\0\n0\n"), 0, "",
       {{"out.txt", made("BA")}}},
      {"header of twelve characters", {{"q.cfg", "/001/002/000\nWhat?\nYes\n@\n"}}, make, "", 20,
       kWrongCfg, {}},
      {"header of twelve characters ending the file", {{"q.cfg", "/001/002/000"}}, make, "", 20,
       kWrongCfg, {}},
      {"more questions counted than written, READ",
       {{"q/PD001.cfg", too_many_questions}, {"msg.txt", "... PD001:BAA\n"}},
       read, "", 0, "", {{"out.txt", reportOf(kLoser)}}},
      {"more questions counted than written, MAKE", {{"q.cfg", too_many_questions}},
       make, "1\n0\n0\n", 1, kNoMoreInput, {{"out.txt", madeSoFar("BA")}}},
      {"fewer questions counted than written",
       {{"q/PD001.cfg", "/001/001/0006@\nWhat is your age?\nUnder 20\n20 or over\n@\n"
                        "Do you smoke?\nYes\nNo\n@\n"}, {"msg.txt", kMessage}},
       read, "", 0, "", {{"out.txt", report({{"What is your age?", "20 or over"}})}}},
      {"fewer answer lines counted than written",
       {{"q/PD001.cfg", "/001/002/0003@\nWhat is your age?\nUnder 20\n20 or over\n@\n"
                        "Do you smoke?\nYes\nNo\n@\n"}, {"msg.txt", kMessage}},
       read, "", 0, "", {{"out.txt", reportOf(kLoser)}}},
      {"more answer lines counted than written",
       {{"q/PD001.cfg", "/001/002/0999@\nWhat is your age?\nUnder 20\n20 or over\n@\n"
                        "Do you smoke?\nYes\nNo\n@\n"}, {"msg.txt", kMessage}},
       read, "", 0, "", {{"out.txt", kAgeSmokeBA}}},
      {"body without the final separator",
       {{"q/PD001.cfg", "/001/002/0005@\nFirst?\nA1\nB1\n@\nSecond?\nA2\nB2"},
        {"msg.txt", "... PD001:BB"}},
       read, "", 0, "", {{"out.txt", report({{"First?", "B1"}, {"Second?", "B2"}})}}},
      {"'@' as the last byte",
       {{"q/PD001.cfg", "/001/002/0004@\nFirst?\nA1\n@\nSecond?\nA2\n@"},
        {"msg.txt", "... PD001:AA\n"}},
       read, "", 0, "", {{"out.txt", report({{"First?", "A1"}, {"Second?", "A2"}})}}},
      {"'@' as the last byte opens a question without text or answers",
       {{"q/PD001.cfg", "/001/003/0004@\nFirst?\nA1\n@\nSecond?\nA2\n@"},
        {"msg.txt", "... PD001:AAA\n"}},
       read, "", 0, "", {{"out.txt", reportOf(kLoser)}}},
      {"999 questions, READ", {{"q/PD001.cfg", q999}, {"msg.txt", "... PD001:" + a999 + "\n"}},
       read, "", 0, "", {{"out.txt", yesNoReport(a999)}}},
      {"999 questions, MAKE", {{"q.cfg", q999}}, make, ones, 0, "",
       {{"out.txt", made(std::string(999, 'B'))}}},
      {"999 questions, EDIT of the last one",
       {{"q/PD001.cfg", q999}, {"msg.txt", "... PD001:" + a999 + "\n"}},
       edit, pauses + "999\n1\nn\n", 0, "",
       {{"msg.txt", "... PD001:" + a999.substr(0, 998) + "B\n"}}},
      {"folder as CFG, MAKE", {{"adir", kFolder}}, {"MAKE", "adir", "out.txt"}, "", 1,
       cantOpenCfg("adir") + "\n", {{"out.txt", dos(cantOpenCfg("adir") + "\n")}}},
      {"folder as CFG, READ", {{"q/PD001.cfg", kFolder}, {"msg.txt", kMessage}}, read, "", 1,
       cantOpenCfg("q/PD001.cfg") + "\n", {{"out.txt", dos(cantOpenCfg("q/PD001.cfg") + "\n")}}},
      {"folder as message, READ", {{"q/PD001.cfg", kAgeSmoke}, {"adir", kFolder}},
       {"READ", "q/", "adir", "out.txt", "NOANSI"}, "", 1, kFolderGiven,
       {{"out.txt", dos(kFolderGiven)}}},
      {"folder as message, EDIT", {{"q/PD001.cfg", kAgeSmoke}, {"adir", kFolder}},
       {"EDIT", "q/", "adir"}, "1\n1\n", 1, kFolderGiven, {}},
      {"folder as output, READ",
       {{"q/PD001.cfg", kAgeSmoke}, {"msg.txt", kMessage}, {"adir", kFolder}},
       {"READ", "q/", "msg.txt", "adir", "NOANSI"}, "", 1, cantOpen("adir"), {}},
      {"folder as output, MAKE", {{"q.cfg", kAgeSmoke}, {"adir", kFolder}},
       {"MAKE", "q.cfg", "adir"}, "1\n1\n", 1, "Can't open \"adir\"!\n", {}},
      {"a long line without newline",
       {{"q/PD001.cfg", kAgeSmoke}, {"msg.txt", line + " ... PD001:BA " + line}},
       read, "", 0, "", {{"out.txt", kAgeSmokeBA}}},
      {"message naming a questionnaire that does not exist, READ",
       {{"q/PD001.cfg", kAgeSmoke}, {"msg.txt", "... PD042:BA\r\n"}}, read, "", 1,
       cantOpenCfg("q/PD042.cfg") + "\n", {{"out.txt", dos(cantOpenCfg("q/PD042.cfg") + "\n")}}},
      {"message naming a questionnaire that does not exist, EDIT",
       {{"q/PD001.cfg", kAgeSmoke}, {"msg.txt", "... PD042:BA\r\n"}}, edit, "1\n1\n", 1,
       cantOpenCfg("q/PD042.cfg") + "\n", {}},
      {"report onto its own message", {{"q/PD001.cfg", kAgeSmoke}, {"msg.txt", kMessage}},
       {"READ", "q/", "msg.txt", "msg.txt", "NOANSI"}, "", 1,
       "\"msg.txt\" is the message file \"msg.txt\"; READ will not write over it...\n",
       {{"msg.txt", kMessage}}},
      {"input ends at the first question", {{"q.cfg", kAgeSmoke}}, make, "", 1, kNoMoreInput,
       {{"out.txt", madeSoFar("")}}},
      {"input ends among ignored lines", {{"q.cfg", kAgeSmoke}}, make, "x\n\n", 1, kNoMoreInput,
       {{"out.txt", madeSoFar("")}}},
      {"input ends at the second question", {{"q.cfg", kAgeSmoke}}, make, "1\n", 1, kNoMoreInput,
       {{"out.txt", madeSoFar("B")}}},
      {"input ends at Press return", {{"q.cfg", kAgeSmoke}}, make, "1\n7\n", 1, kNoMoreInput,
       {{"out.txt", madeSoFar("B")}}},
      {"last reply without newline still counts", {{"q.cfg", kAgeSmoke}}, make, "1\n0", 0, "",
       {{"out.txt", made("BA")}}},
      {"input ends at the list", {{"q/PD001.cfg", kAgeSmoke}, {"msg.txt", kMessage}}, edit, "", 1,
       kNoMoreInput, {}},
      {"input ends at the list's pause",
       {{"q/PD001.cfg", yesNoQuestions(25)}, {"msg.txt", "... PD001:" + std::string(25, 'A')}},
       edit, "", 1, kNoMoreInput, {}},
      {"input ends at the out-of-range notice",
       {{"q/PD001.cfg", kAgeSmoke}, {"msg.txt", kMessage}}, edit, "3\n", 1, kNoMoreInput, {}},
      {"input ends at the question", {{"q/PD001.cfg", kAgeSmoke}, {"msg.txt", kMessage}}, edit,
       "2\n", 1, kNoMoreInput, {}},
      {"input ends at the question's Press return",
       {{"q/PD001.cfg", kAgeSmoke}, {"msg.txt", kMessage}}, edit, "2\n9\n", 1, kNoMoreInput, {}},
      {"input ends at another-question, which counts as no",
       {{"q/PD001.cfg", kAgeSmoke}, {"msg.txt", kMessage}}, edit, "2\n1\n", 0, "",
       {{"msg.txt", "Hi all,\r\n... PD001:BB\r\nBye\r\n"}}},
  };
  // clang-format on
}

std::string slurp(const fs::path& path) {
  // Binary mode keeps \r\n and NUL bytes as they are on disk, which the exact comparison needs.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file below root with its bytes; folders as kFolder.
Files snapshot(const std::string& root) {
  Files all;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    // generic_string puts '/' between the parts on every platform, so the names match the keys
    // written in the table.
    std::string name = fs::relative(e.path(), root).generic_string();
    all[name] = e.is_directory() ? kFolder : slurp(e.path());
  }
  return all;
}

// Works out the whole folder tree a run should leave: the files given, the folders they imply and,
// on top, the differences in after.
Files expectedAfter(const Case& c) {
  Files want;
  for (const auto& [name, bytes] : c.files) {
    // Adds each parent folder, since the snapshot lists folders too. For "q/PD001.cfg" the slash
    // is at 1, so "q" is entered as a folder; the next search finds none and the loop ends.
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1))
      want[name.substr(0, slash)] = kFolder;
    want[name] = bytes;
  }
  // Must come last, so that an entry here replaces the bytes the file started with, as for msg.txt
  // in the EDIT rows.
  for (const auto& [name, bytes] : c.after) want[name] = bytes;
  return want;
}

}  // namespace

TEST(HostileProgram, EveryRowEndsWithItsMessageAndLeavesTheRightFiles) {
  // Each row runs in a scratch folder of its own, so nothing it writes can count as a stray file
  // in another. No check in here ends the loop, so one run shows every failing row.
  for (const Case& c : hostileCases()) {
    ScratchDir dir;
    for (const auto& [name, bytes] : c.files) {
      // The parents have to exist before a file can be written into them; names without a slash
      // have the scratch folder itself as parent.
      fs::create_directories(fs::path(dir.file(name)).parent_path());
      if (bytes == kFolder)
        fs::create_directory(dir.file(name));
      else
        dir.write(name, bytes);
    }
    // Starting in dir.root makes the relative arguments work and keeps the scratch path out of the
    // messages, which the table expects with names such as "adir".
    RunResult r = runBinary(dir.root, c.args, c.input);
    EXPECT_EQ(c.status, r.status) << c.name;
    EXPECT_EQ(c.err, r.err) << c.name;
    Files want = expectedAfter(c);
    Files got = snapshot(dir.root);
    // This pass finds files that are missing or changed, and the one after it files that should
    // not exist. Neither would be enough alone. At most 600 bytes of a wrong file are shown, as
    // some rows hold megabytes.
    for (const auto& [name, bytes] : want) {
      auto it = got.find(name);
      if (it == got.end())
        ADD_FAILURE() << c.name << ": " << name << " is missing";
      else if (it->second != bytes)
        ADD_FAILURE() << c.name << ": " << name << " holds\n" << it->second.substr(0, 600);
    }
    for (const auto& [name, bytes] : got)
      if (!want.count(name)) ADD_FAILURE() << c.name << ": " << name << " was written";
  }
}

TEST(HostileProgram, RandomQuestionnaireBodyStillGivesAReport) {
  ScratchDir dir;
  fs::create_directory(dir.file("q"));
  // A sound header over the same 5000 bytes as in the table's MAKE row, because the seed is fixed.
  // Here READ has to get through them.
  dir.write("q/PD001.cfg", "/001/002/0006@\n" + randomBytes(5000));
  dir.write("msg.txt", kMessage);
  RunResult r = runBinary(dir.root, {"READ", "q/", "msg.txt", "out.txt", "ANSI"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.err);
  // Just the beginning is compared, since what follows the banner depends on the random body. A
  // file shorter than the banner fails as well.
  EXPECT_EQ(dos(banner()), dir.read("out.txt").substr(0, dos(banner()).size()));
}

// Opening /dev/full succeeds and writing to it fails for lack of space. The run therefore gets
// past the open, and the message must be the one about writing, not "Can't open".
TEST(HostileProgram, AReportThatCannotBeWrittenFails) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  ScratchDir dir;
  fs::create_directory(dir.file("q"));
  dir.write("q/PD001.cfg", kAgeSmoke);
  // A report, the short-string notice and the tampering warning alike.
  for (const char* datastring : {"BA", "B", "BC"}) {
    dir.write("msg.txt", std::string("... PD001:") + datastring + "\n");
    RunResult r = runBinary(dir.root, {"READ", "q/", "msg.txt", "/dev/full", "NOANSI"});
    EXPECT_EQ(1, r.status) << datastring;
    EXPECT_EQ("Can't write to \"/dev/full\"...\n", r.err) << datastring;
  }
}
