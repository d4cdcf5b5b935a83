// Files a run must not write over, through the built program: READ and POLL
// onto one of their inputs, and every mode onto a file Polldeck did not write.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// Every file below root, by its path from there, with its bytes.
Files filesIn(const ScratchDir& dir) {
  Files files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.root))
    if (!entry.is_directory()) {
      std::string name = fs::relative(entry.path(), dir.root).generic_string();
      files[name] = dir.read(name);
    }
  return files;
}

std::string refusal(const std::string& output, const std::string& what, const std::string& input,
                    const std::string& mode) {
  return "\"" + output + "\" is the " + what + " \"" + input + "\"; " + mode +
         " will not write over it...\n";
}

std::string notPolldecks(const std::string& output, const std::string& mode) {
  return "\"" + output + "\" is not a file Polldeck wrote; " + mode +
         " will not write over it...\n";
}

std::string notDatastringFile(const std::string& output) {
  return "\"" + output + "\" is not a Polldeck datastring file; MAKE will not write over it...\n";
}

const char* const kMailbox =
    "From hanna@example.org Mon Mar 13 09:00:00 2023\n"
    "From: Hanna <hanna@example.org>\n"
    "Subject: poll\n\n"
    "Count me in.\n... PD001:AB\n";

}  // namespace

TEST(OutputGuardProgram, ReadAndPollNeverWriteOverAnInput) {
  struct Case {
    std::vector<std::string> args;
    bool links;       // uses the links, which only the Linux build's run has
    std::string err;  // empty: the run succeeds and writes its output
  } cases[] = {
      {{"READ", "q/", "msg.txt", "msg.txt", "NOANSI"},
       false,
       refusal("msg.txt", "message file", "msg.txt", "READ")},
      {{"read", "q/", "msg.txt", "./q/../msg.txt", "ANSI"},
       false,
       refusal("./q/../msg.txt", "message file", "msg.txt", "READ")},
      // Its error copy would replace the message as well.
      {{"READ", "q/", "none.txt", "none.txt", "NOANSI"},
       false,
       refusal("none.txt", "message file", "none.txt", "READ")},
      {{"READ", "q/", "msg.txt", "q/PD001.cfg", "NOANSI"},
       false,
       notPolldecks("q/PD001.cfg", "READ")},
      {{"READ", "./q/", "msg.txt", "q/PD001.cfg", "MAIL"},
       false,
       notPolldecks("q/PD001.cfg", "READ")},
      {{"READ", "q/", "msg.txt", "hard.cfg", "NOANSI"}, true, notPolldecks("hard.cfg", "READ")},
      {{"READ", "q/", "msg.txt", "soft.cfg", "NOANSI"}, true, notPolldecks("soft.cfg", "READ")},
      {{"READ", "q/", "msglink.txt", "msg.txt", "NOANSI"},
       true,
       refusal("msg.txt", "message file", "msglink.txt", "READ")},
      {{"POLL", "q/", "inbox.mbox", "CSV", "other.txt", "inbox.mbox"},
       false,
       refusal("inbox.mbox", "message file", "inbox.mbox", "POLL")},
      {{"POLL", "q/", "msg.txt", "NOANSI", "other.txt", "msg.txt", "other.txt"},
       false,
       refusal("msg.txt", "message file", "msg.txt", "POLL")},
      // The second questionnaire is met only in the second file.
      {{"POLL", "q/", "q/PD001.cfg", "HTML", "other.txt", "msg.txt"},
       false,
       refusal("q/PD001.cfg", "questionnaire", "q/PD001.cfg", "POLL")},
      // A mail vote counts only once every message is read.
      {{"POLL", "q/", "q/PD001.cfg", "CSV", "inbox.mbox"},
       false,
       refusal("q/PD001.cfg", "questionnaire", "q/PD001.cfg", "POLL")},
      {{"POLL", "q/", "soft.cfg", "NOANSI", "msg.txt"},
       true,
       refusal("soft.cfg", "questionnaire", "q/PD001.cfg", "POLL")},
      // A folder's files are inputs too, however the output is spelt.
      {{"POLL", "q/", "box/cur/2", "CSV", "box"},
       false,
       refusal("box/cur/2", "message file", "box/cur/2", "POLL")},
      {{"POLL", "q/", "./box/../box/cur/1", "NOANSI", "other.txt", "box/"},
       false,
       refusal("./box/../box/cur/1", "message file", "box/cur/1", "POLL")},
      // A report of an earlier run and an output that is not there yet are no
      // inputs.
      {{"READ", "q/", "msg.txt", "report.txt", "NOANSI"}, false, ""},
      {{"READ", "q/", "msg.txt", "new.txt", "NOANSI"}, false, ""},
      {{"POLL", "q/", "report.txt", "CSV", "msg.txt", "other.txt"}, false, ""},
      {{"POLL", "q/", "box/new.csv", "CSV", "box"}, false, ""},
  };
  for (const Case& c : cases) {
    const std::string& output = c.args[0] == "POLL" ? c.args[2] : c.args[3];
    SCOPED_TRACE(c.args[0] + " onto " + output);
    if (c.links && testingWindowsBuild()) continue;
    ScratchDir dir;
    fs::create_directory(dir.file("q"));
    dir.write("q/PD001.cfg", ageSmokeQuestionnaire("001"));
    dir.write("q/PD002.cfg", ageSmokeQuestionnaire("002"));
    dir.write("msg.txt", "Hi all,\r\n... PD001:BA\r\n");
    dir.write("report.txt", dos(banner() + "Do you smoke?\nYes\n\n"));
    dir.write("other.txt", "... PD002:AA\r\n");
    dir.write("none.txt", "No tagline today.\r\n");
    dir.write("inbox.mbox", kMailbox);
    fs::create_directories(dir.file("box/cur"));
    dir.write("box/cur/1", "... PD001:AB\r\n");
    dir.write("box/cur/2", "... PD002:BA\r\n");
    if (!testingWindowsBuild()) {
      fs::create_hard_link(dir.file("q/PD001.cfg"), dir.file("hard.cfg"));
      fs::create_symlink("q/PD001.cfg", dir.file("soft.cfg"));
      fs::create_hard_link(dir.file("msg.txt"), dir.file("msglink.txt"));
    }
    Files before = filesIn(dir);
    RunResult r = runBinary(dir.root, c.args);
    if (c.err.empty()) {
      EXPECT_EQ(0, r.status) << r.err;
      EXPECT_NE(before[output], dir.read(output));
      continue;
    }
    EXPECT_EQ(1, r.status);
    // Without a mail reader (the Windows build) the mailbox is read as plain
    // text, which the run says first.
    std::string err = r.err;
    const std::string plain = mailReadAsText("inbox.mbox");
    if (testingWindowsBuild() && err.compare(0, plain.size(), plain) == 0)
      err.erase(0, plain.size());
    EXPECT_EQ(c.err, err);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(before, filesIn(dir));
  }
}

TEST(OutputGuardProgram, ReadOntoStandardOutputNeedsNoCheck) {
  ScratchDir dir;
  dir.write("PD001.cfg", ageSmokeQuestionnaire("001"));
  // A file named "-" is not standard output.
  dir.write("-", "... PD001:AB\r\n");
  RunResult r = runBinary(dir.root, {"READ", "./", "-", "-", "NOANSI"}, "... PD001:BA\n");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("20 or over")) << r.out;
  EXPECT_EQ("... PD001:AB\r\n", dir.read("-"));
}

TEST(OutputGuardProgram, MakeWritesOnlyOverADatastringFileOrAnEmptyOne) {
  const std::string made = dos(banner() +
                               "Put the following (tag)line in all your future messages.\n\n"
                               "... PD001:BA\n\n");
  const std::string earlier = dos(banner() + "Your new Polldeck datastring:\n\n... PD001:AA\n\n");
  const std::string first_line = dos(banner().substr(0, banner().find('\n') + 1)) + "Hanna\r\n";
  struct Case {
    std::string old_contents;
    std::vector<std::string> args;
    bool refused;
  } cases[] = {
      {"Hanna Moller\r\nhttp://example.org/hanna\r\n... PD001:BA\r\n",
       {"MAKE", "PD001.cfg", "out.txt"},
       true},
      {kMailbox, {"MAKE", "PD001.cfg", "out.txt"}, true},
      // The usage text would replace it as well.
      {"Hanna\n", {"MAKE", "PD001.cfg", "out.txt", "extra"}, true},
      // The banner's first line alone, or the banner after something else,
      // is not the banner.
      {first_line, {"make", "PD001.cfg", "out.txt"}, true},
      {"\r\n" + earlier, {"MAKE", "PD001.cfg", "out.txt"}, true},
      {"\x1a" + earlier, {"MAKE", "PD001.cfg", "out.txt"}, true},
      {"", {"MAKE", "PD001.cfg", "out.txt"}, false},
      {earlier, {"MAKE", "PD001.cfg", "out.txt"}, false},
      {made, {"MAKE", "PD001.cfg", "out.txt"}, false},
      // CRs do not count, wherever they stand.
      {banner() + "... PD001:AA\n", {"MAKE", "PD001.cfg", "out.txt"}, false},
      {"\r" + earlier, {"MAKE", "PD001.cfg", "out.txt"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.old_contents));
    ScratchDir dir;
    dir.write("PD001.cfg", ageSmokeQuestionnaire("001"));
    dir.write("out.txt", c.old_contents);
    RunResult r = runBinary(dir.root, c.args, "1\n0\n");
    if (!c.refused) {
      EXPECT_EQ(0, r.status) << r.err;
      EXPECT_EQ(made, dir.read("out.txt"));
      continue;
    }
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(notDatastringFile("out.txt"), r.err);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.old_contents, dir.read("out.txt"));
  }
}

namespace {

// Every line quoted for a reply, as POLL's MAIL results are.
std::string quotedLines(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    out += end == start ? ">\n" : "> " + text.substr(start, end - start + 1);
    start = end + 1;
  }
  return out;
}

}  // namespace

// Each mode writes over an empty file and the files Polldeck writes, known by
// how they begin, and refuses any other before it writes anything.
TEST(OutputGuardProgram, EveryModeWritesOnlyOverAFilePolldeckWrote) {
  struct Case {
    const char* what;
    std::string old_contents;
    bool ours;
  } cases[] = {
      {"a signature", "Hanna Moller\r\nhttp://example.org/hanna\r\n", false},
      {"a mailbox", kMailbox, false},
      {"a message with a datastring", "Hi all,\r\n... PD001:BA\r\n", false},
      {"a questionnaire", ageSmokeQuestionnaire("001"), false},
      {"a line that begins as an error copy", "Can't open the door\r\n", false},
      {"an error copy and more on its line",
       "No Polldeck datastring was found! Not in this one.\r\n", false},
      {"the banner's first line alone", dos(banner().substr(0, banner().find('\n') + 1)), false},
      {"an empty file", "", true},
      {"a report", dos(banner() + "Do you smoke?\nYes\n\n"), true},
      {"a datastring file", dos(banner() + "Your new Polldeck datastring:\n\n... PD001:AA\n\n"),
       true},
      {"a usage text", dos(usage("Not enough arguments.\nTemplate:")), true},
      {"HTML results", dos("<!DOCTYPE html>\n<html lang=\"en\">\n</html>\n"), true},
      {"CSV results",
       dos("questionnaire,question,question_text,answer,answer_text,votes\nPD001,1,\"Age\",0,"
           "\"Under 20\",1\n"),
       true},
      {"results for a reply", dos(quotedLines(banner() + "Votes: 1\n")), true},
      {"the not-found copy", dos("No Polldeck datastring was found!\n\n"), true},
      {"the not-found copy without CRs", "No Polldeck datastring was found!\n\n", true},
      {"a copy of Can't open", dos("Can't open \"note.txt\"...\n\n"), true},
      {"a copy of a missing questionnaire",
       dos("Can't open \"q/PD009.cfg\"...\nAre you sure you've installed a cfg file for this "
           "PD-string?...\n\n"),
       true},
  };
  struct Mode {
    std::vector<std::string> args;  // writing out.txt
    std::string input;
    std::string refusal;
  } modes[] = {
      {{"READ", "q/", "msg.txt", "out.txt", "NOANSI"}, "", notPolldecks("out.txt", "READ")},
      {{"MAKE", "q/PD001.cfg", "out.txt"}, "1\n0\n", notDatastringFile("out.txt")},
      {{"POLL", "q/", "out.txt", "CSV", "msg.txt"}, "", notPolldecks("out.txt", "POLL")},
  };
  for (const Mode& mode : modes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(mode.args[0] + " onto " + c.what);
      ScratchDir dir;
      fs::create_directory(dir.file("q"));
      dir.write("q/PD001.cfg", ageSmokeQuestionnaire("001"));
      dir.write("msg.txt", "Hi all,\r\n... PD001:BA\r\n");
      // What the run writes onto a file that is not there yet.
      std::vector<std::string> fresh = mode.args;
      std::replace(fresh.begin(), fresh.end(), std::string("out.txt"), std::string("new.txt"));
      ASSERT_EQ(0, runBinary(dir.root, fresh, mode.input).status);
      dir.write("out.txt", c.old_contents);
      Files before = filesIn(dir);
      RunResult r = runBinary(dir.root, mode.args, mode.input);
      if (c.ours) {
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(dir.read("new.txt"), dir.read("out.txt"));
        continue;
      }
      EXPECT_EQ(1, r.status);
      EXPECT_EQ(mode.refusal, r.err);
      EXPECT_EQ("", r.out);
      EXPECT_EQ(before, filesIn(dir));
    }
  }
}

// A run that fails before its result would have put its error copy or usage
// text over the user's file: the file that was typed in the wrong place, or a
// questionnaire. Onto a new file the copy goes as it always did.
TEST(OutputGuardProgram, ErrorCopiesNeverReplaceTheUsersFile) {
  const std::string signature = "Hanna Moller\r\nhttp://example.org/hanna\r\n";
  const std::string earlier = dos(banner() + "Your new Polldeck datastring:\n\n... PD001:AA\n\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;         // empty: compared with the same run onto new.txt
    std::string written;     // the file the run must leave as it was
    std::string new_output;  // the same run with new.txt instead, which gets the copy
  } cases[] = {
      // The message holds no datastring, or names a questionnaire not there.
      {{"READ", "q/", "note.txt", "q/PD001.cfg", "NOANSI"},
       notPolldecks("q/PD001.cfg", "READ"),
       "q/PD001.cfg",
       ""},
      {{"READ", "q/", "other.txt", "q/PD001.cfg", "NOANSI"},
       notPolldecks("q/PD001.cfg", "READ"),
       "q/PD001.cfg",
       ""},
      // The questionnaire folder's file and the message swapped.
      {{"READ", "q/", "q/PD001.cfg", "msg.txt", "NOANSI"},
       notPolldecks("msg.txt", "READ"),
       "msg.txt",
       ""},
      {{"READ", "q/", "note.txt", "sig.txt", "MAIL"},
       notPolldecks("sig.txt", "READ"),
       "sig.txt",
       ""},
      // A questionnaire name typed wrong, and a MAKE ended by the input: an
      // earlier datastring file keeps its bytes.
      {{"MAKE", "q/PD01.cfg", "earlier.txt"}, "", "earlier.txt", "new.txt"},
      {{"MAKE", "q/PD002.cfg", "earlier.txt"}, "", "earlier.txt", "new.txt"},
      // EDIT's extra argument takes its error copy only where that loses
      // nothing.
      {{"EDIT", "q/", "note.txt", "sig.txt", "x"}, "", "sig.txt", "new.txt"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    ScratchDir dir;
    fs::create_directory(dir.file("q"));
    dir.write("q/PD001.cfg", ageSmokeQuestionnaire("001"));
    dir.write("q/PD002.cfg", "/002/001/0003@\r\nOnly?\r\nYes\r\nNo\r\n@\r\n");
    dir.write("msg.txt", "Hi all,\r\n... PD001:BA\r\n");
    dir.write("note.txt", "No tagline today.\r\n");
    dir.write("other.txt", "... PD009:AB\r\n");
    dir.write("sig.txt", signature);
    dir.write("earlier.txt", earlier);
    Files before = filesIn(dir);
    RunResult r = runBinary(dir.root, c.args);
    EXPECT_NE(0, r.status);
    EXPECT_EQ(before, filesIn(dir));
    if (!c.err.empty()) {
      EXPECT_EQ(c.err, r.err);
    }
    if (c.new_output.empty()) continue;
    std::vector<std::string> fresh = c.args;
    std::replace(fresh.begin(), fresh.end(), c.written, c.new_output);
    RunResult onto_new = runBinary(dir.root, fresh);
    EXPECT_EQ(r.status, onto_new.status);
    EXPECT_EQ(r.err, onto_new.err);
    EXPECT_TRUE(dir.exists(c.new_output));
    EXPECT_NE("", dir.read(c.new_output));
  }
}
