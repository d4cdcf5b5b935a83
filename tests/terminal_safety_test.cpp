// Nothing from a message reaches a terminal as a control sequence: random
// messages whose datastrings and their surroundings hold every byte value,
// run through every mode and style, leave no control character in what
// Polldeck writes but its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "readers/pool.h"
#include "support.h"

namespace {

// Bytes a terminal acts on, more often than chance would bring them.
const char* const kNasty[] = {"\x1b[2J",
                              "\xc2\x9b"
                              "6n",
                              "\xc2\x9d"
                              "0;title\x07",
                              "\x1b]0;x\x07",
                              "\xc2\x80",
                              "\xc2\x9f",
                              "\x07",
                              "\x7f",
                              "\r",
                              "\x9b",
                              "\xc2"};

std::string randomBytes(std::mt19937& rng, std::size_t most) {
  std::string bytes;
  std::size_t n = rng() % (most + 1);
  while (bytes.size() < n) {
    if (rng() % 4 == 0)
      bytes += kNasty[rng() % (sizeof kNasty / sizeof kNasty[0])];
    else
      bytes += static_cast<char>(rng() % 256);
  }
  return bytes;
}

// A message of random lines with a few datastrings in it, whose answers are
// sound or not and whose tails are random bytes.
std::string randomMessage(std::mt19937& rng) {
  std::string message;
  for (int line = 0, lines = 1 + static_cast<int>(rng() % 6); line < lines; ++line) {
    message += randomBytes(rng, 30);
    if (rng() % 2) {
      const char* markers[] = {"... PD001:", "... PD001\x1b", "... Polldeck1.00:"};
      message += markers[rng() % 3];
      const char* answers[] = {"BA", "AB0", "B0", "A", "BC", ""};
      message += answers[rng() % 6] + randomBytes(rng, 12);
    }
    message += rng() % 3 ? "\n" : "\r\n";
  }
  return message;
}

void expectClean(const std::string& output, int own, const std::string& where,
                 const std::string& message) {
  std::string found = foreignControl(output, own);
  EXPECT_EQ("", found) << where << "\nmessage: " << testing::PrintToString(message);
}

}  // namespace

TEST(TerminalSafety, EveryOutputOfEveryModeAndStyle) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.file("q"));
  dir.write("q/PD001.cfg", ageSmokeQuestionnaire("001"));
  dir.write("q/PD100.cfg", "/100/001/0003@\r\nOld question?\r\nYes\r\nNo\r\n@\r\n");
  // EDIT cannot save beside a name this long, so it shows the new string on the console.
  const std::string unsaveable(250, 'm');
  std::mt19937 rng(20261220);
  for (int round = 0; round < 300; ++round) {
    std::string message = randomMessage(rng);
    dir.write("msg.txt", message);
    for (const char* style : {"ANSI", "MAIL", "NOANSI"}) {
      int own = std::string(style) == "ANSI" ? kAnsiQuestions : kNoOwnControls;
      RunResult r =
          runInProcess({"READ", dir.file("q/"), dir.file("msg.txt"), dir.file("out.txt"), style});
      expectClean(dir.read("out.txt"), own, std::string("READ file ") + style, message);
      expectClean(r.out + r.err, kNoOwnControls, "READ console", message);
      r = runInProcess({"READ", dir.file("q/"), dir.file("msg.txt"), "-", style});
      expectClean(r.out, own, std::string("READ standard output ") + style, message);
      expectClean(r.err, kNoOwnControls, "READ error console", message);
    }
    for (const char* style : {"ANSI", "MAIL", "NOANSI", "HTML", "CSV"}) {
      int own = std::string(style) == "ANSI" ? kAnsiQuestions : kNoOwnControls;
      RunResult r =
          runInProcess({"POLL", dir.file("q/"), dir.file("poll.txt"), style, dir.file("msg.txt")});
      expectClean(dir.read("poll.txt"), own, std::string("POLL file ") + style, message);
      expectClean(r.out + r.err, kNoOwnControls, "POLL console", message);
      r = runInProcess({"POLL", dir.file("q/"), "-", style, dir.file("msg.txt")});
      expectClean(r.out, own, std::string("POLL standard output ") + style, message);
    }
    // EDIT's own file keeps the datastring it found, byte for byte; its
    // screens and messages are checked.
    dir.write(unsaveable, message);
    RunResult r = runInProcess({"EDIT", dir.file("q/"), dir.file(unsaveable)}, "1\n1\nn\n");
    expectClean(r.out, kScreens, "EDIT screens", message);
    expectClean(r.err, kNoOwnControls, "EDIT error console", message);
    std::filesystem::remove(dir.file(unsaveable));
  }
}

// A questionnaire that tries what a terminal obeys: OSC 52 writes the
// clipboard, OSC 0 the window title, DCS asks the terminal for an answer,
// ESC [2J wipes the screen, the UTF-8 C1 controls do the same in two bytes,
// and "+ABs-" is an ESC once the text is converted from UTF-7. Its second
// answer is in CP437, so a UTF-8 terminal gets that line converted.
const std::string kHostileQuestion = "Your age?\x1b]52;c;ZWNobyBvd25lZA==\x07\x1b]0;owned\x07";
const std::string kHostileAnswers[] = {"Under 20\x1bP+q544e\x1b\\", "20 or \x94ver +ABs-[2J"};
const std::string kHostileCfg = dos("/001/002/0006@\n" + kHostileQuestion + "\n" +
                                    kHostileAnswers[0] + "\n" + kHostileAnswers[1] +
                                    "\n@\n"
                                    "Smoke?\x1b[2J\x1b[3J\xc2\x9b"
                                    "6n\xc2\x9d"
                                    "0;t\xc2\x9c\n"
                                    "Yes\x7f\x08\x07\tplease\n"
                                    "No\xc2\x85\x1b[31m\n"
                                    "@\n");

// A terminal's cleared screen counted as the form feed a pipe gets in its place.
std::string screensAsInAPipe(std::string out) {
  const std::string cleared = "\x1b[H\x1b[2J\n" + banner();
  for (std::size_t at; (at = out.find(cleared)) != std::string::npos;)
    out.replace(at, cleared.size(), "\f\n" + banner());
  return out;
}

TEST(TerminalSafety, AHostileQuestionnaireThroughEveryConsolePath) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.file("q"));
  dir.write("q/PD001.cfg", kHostileCfg);
  dir.write("msg.txt", "... PD001:BA\r\n");
  struct Case {
    const char* what;
    TerminalSettings settings;
  } cases[] = {
      {"pipe", {false, false, ""}},
      {"UTF-8 terminal", {true, true, ""}},
      {"UTF-8 terminal, questionnaires in UTF-7", {true, true, "UTF-7"}},
      {"terminal not in UTF-8", {true, false, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalAs as(c.settings);
    RunResult r = runInProcess({"MAKE", dir.file("q/PD001.cfg"), dir.file("made.txt")}, "0\n0\n");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", foreignControl(screensAsInAPipe(r.out), kScreens)) << "MAKE";
    EXPECT_NE(std::string::npos, r.out.find("Your age??]52;c;ZWNobyBvd25lZA==??]0;owned?\n"));

    dir.write("s.txt", "... PD001:AA\r\n");
    r = runInProcess({"EDIT", dir.file("q/"), dir.file("s.txt")}, "2\n1\nn\n");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", foreignControl(screensAsInAPipe(r.out), kScreens)) << "EDIT";

    for (const char* style : {"ANSI", "MAIL", "NOANSI"}) {
      int own = std::string(style) == "ANSI" ? kAnsiQuestions : kNoOwnControls;
      r = runInProcess({"READ", dir.file("q/"), dir.file("msg.txt"), "-", style});
      EXPECT_EQ(0, r.status);
      EXPECT_EQ("", foreignControl(r.out, own)) << "READ " << style;
    }
    for (const char* style : {"ANSI", "MAIL", "NOANSI", "HTML", "CSV"}) {
      int own = std::string(style) == "ANSI" ? kAnsiQuestions : kNoOwnControls;
      r = runInProcess({"POLL", dir.file("q/"), "-", style, dir.file("msg.txt")});
      EXPECT_EQ(0, r.status);
      EXPECT_EQ("", foreignControl(r.out, own)) << "POLL " << style;
    }

    // A report file keeps the questionnaire's bytes.
    r = runInProcess({"READ", dir.file("q/"), dir.file("msg.txt"), dir.file("p.txt"), "NOANSI"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(dos(banner() + kHostileQuestion + "\n" + kHostileAnswers[1] +
                  "\n\nSmoke?\x1b[2J\x1b[3J\xc2\x9b"
                  "6n\xc2\x9d"
                  "0;t\xc2\x9c\nYes\x7f\x08\x07\tplease\n\n"),
              dir.read("p.txt"));
  }
}

// A file name is text nobody at this terminal wrote either: a name that
// sets the window's title, wipes the screen and asks the terminal for an
// answer, in a newline and a UTF-8 C1 control too, shows as it stands with
// each control as '?' in every message that names a file.
const std::string kHostileName =
    "list\x1b]0;PWNED\x07\x1b[2J\n\xc2\x9b"
    "6n";
const std::string kShownName = "list?]0;PWNED??[2J??6n";

TEST(TerminalSafety, EveryMessageThatNamesAFile) {
  ScratchDir dir;
  namespace fs = std::filesystem;
  fs::create_directory(dir.file("q"));
  dir.write("q/PD001.cfg", ageSmokeQuestionnaire("001"));
  dir.write("msg.txt", "... PD001:BA\r\n");
  const std::string named = dir.file(kHostileName);
  const std::string shown = dir.file(kShownName);
  // A name too long to save beside (253 bytes), so that EDIT says it can't.
  const std::string unsaveable = kHostileName + std::string(230, 'm');
  std::string gzip = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", zip = "PK\x03\x04";
  struct Case {
    const char* what;
    std::function<void()> place;  // makes the files the run meets
    std::vector<std::string> args;
    std::string input;
    std::string says;  // a piece of what the error console shows
  } cases[] = {
      {"READ: a message file missing",
       [] {},
       {"READ", dir.file("q/"), named, dir.file("out.txt"), "NOANSI"},
       "",
       "Can't open \"" + shown + "\"..."},
      {"READ: a folder as the message",
       [&] { fs::create_directory(named); },
       {"READ", dir.file("q/"), named, dir.file("out.txt"), "NOANSI"},
       "",
       "\"" + shown + "\" is a folder, not a message file..."},
      {"READ: the questionnaire missing",
       [&] { fs::create_directory(named); },
       {"READ", named + "/", dir.file("msg.txt"), dir.file("out.txt"), "NOANSI"},
       "",
       "Can't open \"" + shown + "/PD001.cfg\"..."},
      {"READ: the report over the message",
       [&] { dir.write(kHostileName, "... PD001:BA\r\n"); },
       {"READ", dir.file("q/"), named, named, "NOANSI"},
       "",
       "\"" + shown + "\" is the message"},
      {"READ: a report that can't be made",
       [] {},
       {"READ", dir.file("q/"), dir.file("msg.txt"), named + "/out.txt", "NOANSI"},
       "",
       "Can't open \"" + shown + "/out.txt\"..."},
      {"POLL: a compressed file cut short in a folder",
       [&] {
         fs::create_directory(dir.file("counted"));
         dir.write("counted/" + kHostileName + ".gz", gzip);
       },
       {"POLL", dir.file("q/"), dir.file("results.txt"), "NOANSI", dir.file("counted/")},
       "",
       "\"" + dir.file("counted/" + kShownName) + ".gz\""},
      {"POLL: a damaged zip archive, read past",
       [&] { dir.write(kHostileName + ".zip", zip); },
       {"POLL", dir.file("q/"), dir.file("results.txt"), "NOANSI", dir.file("msg.txt"),
        named + ".zip"},
       "",
       shown + ".zip: "},
      {"READ: over a file Polldeck did not write",
       [&] { dir.write(kHostileName, "Bye.\r\n"); },
       {"READ", dir.file("q/"), dir.file("msg.txt"), named, "NOANSI"},
       "",
       "\"" + shown + "\" is not a file Polldeck wrote"},
      {"POLL: over a file Polldeck did not write",
       [&] { dir.write(kHostileName, "Bye.\r\n"); },
       {"POLL", dir.file("q/"), named, "NOANSI", dir.file("msg.txt")},
       "",
       "\"" + shown + "\" is not a file Polldeck wrote"},
      {"MAKE: over a file that is no datastring file",
       [&] { dir.write(kHostileName, "Bye.\r\n"); },
       {"MAKE", dir.file("q/PD001.cfg"), named},
       "",
       "\"" + shown + "\" is not a"},
      {"MAKE: a file that can't be made",
       [] {},
       {"MAKE", dir.file("q/PD001.cfg"), named + "/made.txt"},
       "0\n0\n",
       "\"" + shown + "/made.txt\""},
      {"EDIT: a compressed file",
       [&] { dir.write(kHostileName, gzip); },
       {"EDIT", dir.file("q/"), named},
       "",
       "\"" + shown + "\" is compressed with gzip"},
      {"EDIT: a zip archive",
       [&] { dir.write(kHostileName, zip + std::string(30, '\0')); },
       {"EDIT", dir.file("q/"), named},
       "",
       "\"" + shown + "\" is a zip archive"},
      {"EDIT: a change it can't save",
       [&] { dir.write(unsaveable, "... PD001:AA\r\n"); },
       {"EDIT", dir.file("q/"), dir.file(unsaveable)},
       "1\n1\nn\n",
       "Can't write to \"" + dir.file(kShownName + std::string(230, 'm')) + "\"..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.place();
    RunResult r = runInProcess(c.args, c.input);
    EXPECT_EQ("", foreignControl(r.err));
    EXPECT_NE(std::string::npos, r.err.find(c.says)) << r.err;
    for (const auto& entry : fs::directory_iterator(dir.root))
      if (entry.path().filename() != "q" && entry.path().filename() != "msg.txt")
        fs::remove_all(entry.path());
  }
  // A reader killed while it read the file is told of by the one that started it.
  EXPECT_EQ("Can't read \"" + kShownName + "\": its reader was ended by signal 9 (Killed)...\n",
            readerDiedMessage(kHostileName, 9));
}

TEST(TerminalSafety, TheCheckTellsTheProgramsOwnControlsFromForeignOnes) {
  const std::string screen = std::string("\f\n") + banner();
  struct Case {
    std::string output;
    int own;
    bool clean;
  } cases[] = {
      {"plain\r\ntext\n", kNoOwnControls, true},
      {"\x1b[32mQuestion?\x1b[0m\r\nAnswer\r\n", kAnsiQuestions, true},
      {"\x1b[32mQuestion?\x1b[0m\nAnswer\n", kNoOwnControls, false},
      {"\x1b[32mQuestion?\nAnswer\x1b[0m\n", kAnsiQuestions, false},
      {"say \x1b[32mno\x1b[0m\n", kAnsiQuestions, false},
      {"\x1b[32mQ \x1b[2J\x1b[0m\n", kAnsiQuestions, false},
      {screen + "Question 1 of 2\n", kScreens, true},
      {"\fQuestion 1 of 2\n", kScreens, false},
      {screen, kNoOwnControls, false},
      {"a bare CR\r in a line\n", kNoOwnControls, false},
      {"csi \xc2\x9b"
       "6n\n",
       kNoOwnControls, false},
      {"a letter \xc2\xa0 and \x9b in CP437\n", kNoOwnControls, true},
      {"bell \x07\n", kNoOwnControls, false},
      {"delete \x7f\n", kNoOwnControls, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.clean, foreignControl(c.output, c.own).empty()) << testing::PrintToString(c.output);
}
