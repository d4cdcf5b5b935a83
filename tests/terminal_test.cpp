// What a terminal is shown: cleared screens, and questionnaires written on DOS
// in UTF-8; pipes and files get every byte as it was.
#include "terminal.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "support.h"

namespace {

// Questionnaire 042 as written on DOS, in code page 437: umlauts, a sharp s
// and box drawing.
const std::string kDosCfg =
    "/042/002/0007@\r\n"
    "Gr\x94\xe1"
    "e?\r\n"
    "Unter 1,60 m\r\n"
    "\x9a"
    "ber 1,60 m\r\n"
    "@\r\n"
    "\xc9\xcd\xbb Lieblingsgetr\x84nk?\r\n"
    "Kaffee\r\n"
    "Tee\r\n"
    "Kakao \xb3 Milch\r\n"
    "@\r\n";

// The same texts as a UTF-8 terminal is to show them.
const std::string kSize = u8"Größe?";
// In kDosCfg the bytes C9 CD BB are the three box characters and 84 is the a-umlaut.
const std::string kDrink = u8"╔═╗ Lieblingsgetränk?";
// The position is the answer's number on the screen and its letter in the datastring: 2 is C.
const std::vector<std::string> kDrinks = {"Kaffee", "Tee", u8"Kakao │ Milch"};

// Sets an environment variable for as long as it lives.
struct EnvironmentAs {
  // Keeps the name pointer without copying it, so the text must outlive the object, as a literal
  // does. A value of nullopt removes the variable.
  EnvironmentAs(const char* name, std::optional<std::string> value) : name(name) {
    // Copied into a string, since the pointer from getenv may not survive the change that follows.
    // A variable that was unset leaves saved empty, and the destructor then unsets it again.
    if (const char* old = std::getenv(name)) saved = old;
    set(value);
  }
  ~EnvironmentAs() { set(saved); }
  void set(const std::optional<std::string>& value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  const char* name;
  std::optional<std::string> saved;
};

// What a question screen starts with on a terminal, in place of the form feed.
const std::string kClear = "\x1b[H\x1b[2J";

}  // namespace

TEST(Terminal, Utf8Validity) {
  const std::size_t valid = std::string_view::npos;
  struct Case {
    // A std::string rather than a char pointer, so that the row with a NUL keeps its 10 bytes
    // instead of ending after 3.
    std::string text;
    // Where the broken sequence starts, not the byte that breaks it. In the row cut off at the end
    // the a-umlaut fills bytes 0 and 1, so the unfinished sequence is reported at 2.
    std::size_t error_at;
  } cases[] = {
      {"", valid},
      {"How old are you?\r\n\t\x1a", valid},
      {u8"Käse, ½, € and 𝄞", valid},
      {std::string("NUL\0inside", 10), valid},
      {"\xf4\x8f\xbf\xbf", valid},  // U+10FFFF, the last code point
      {"K\x84se", 1},               // CP437 a-umlaut
      {"\xc9\xcd\xbb", 0},          // CP437 box drawing
      {"K\xe4se", 1},               // ISO-8859-1 a-umlaut
      {"ok \x80", 3},               // a continuation byte alone
      {"\xc0\xaf", 0},              // '/' in an overlong form
      {"\xe0\x80\xaf", 0},          // the same in three bytes
      {"\xed\xa0\x80", 0},          // a UTF-16 surrogate
      {"\xf4\x90\x80\x80", 0},      // past U+10FFFF
      {"\xf5\x80\x80\x80", 0},      // no such lead byte
      {u8"ä"
       "\xe2\x94",
       2},  // cut off at the end
      {"\xe2\x94"
       "x",
       0},              // cut off by ASCII
      {"\xff\xfe", 0},  // never in UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(c.error_at, utf8ErrorAt(c.text));
  }
}

// Text is converted only when screen and utf8 are both true, and then only where it is not valid
// UTF-8 already. The row with two lines shows why this is decided line by line: its second line is
// UTF-8 and would be garbled if it were converted along with the first.
TEST(Terminal, TextAsTheTerminalShowsIt) {
  struct Case {
    const char* what;
    bool screen;
    bool utf8;
    // Empty or unknown means CP437. Bytes the charset has no character for are shown as question
    // marks.
    const char* charset;
    std::string text;
    std::string shown;
  } cases[] = {
      {"ASCII as it is", true, true, "", "Do you smoke?", "Do you smoke?"},
      {"UTF-8 as it is", true, true, "", u8"Lieblingsgetränk ╔═╗", u8"Lieblingsgetränk ╔═╗"},
      {"CP437 umlauts", true, true, "", "\x8e\x99\x9a \x84\x94\x81\xe1", u8"ÄÖÜ äöüß"},
      {"CP437 box drawing", true, true, "", "\xc9\xcd\xbb\xba\xb3\xc4\xc8\xbc", u8"╔═╗║│─╚╝"},
      {"ISO-8859-1 by name", true, true, "ISO-8859-1", "K\xe4se \xbd", u8"Käse ½"},
      {"names in any case", true, true, "iso-8859-1", "K\xe4se", u8"Käse"},
      {"a C1 control a conversion makes", true, true, "ISO-8859-1", "K\xe4se\x9b" "6n\x85",
       u8"Käse?6n?"},
      {"unknown name: CP437", true, true, "NO-SUCH-CHARSET", "K\x84se", u8"Käse"},
      {"bytes ASCII lacks", true, true, "ASCII", "K\x84se \xff!", "K?se ?!"},
      {"an invalid UTF-8 byte", true, true, "UTF-8", "K\xc3se", "K?se"},
      {"each line on its own", true, true, "", "K\x84se\n" + std::string(u8"Käse\n"),
       u8"Käse\nKäse\n"},
      {"no terminal", false, false, "", "K\x84se", "K\x84se"},
      {"a terminal not in UTF-8", true, false, "", "K\x84se", "K\x84se"},
      {"UTF-8 but not a terminal", false, true, "", "K\x84se", "K\x84se"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalAs as({c.screen, c.utf8, c.charset});
    EXPECT_EQ(c.shown, forTerminal(c.text));
  }
}

// Unlike forTerminal, consoleText replaces controls in a pipe as well, one question mark for each
// control, so C2 9B gives one and not two. The bytes C2 80 84 show the order: on the terminal the
// line is not valid UTF-8, so all three become CP437 letters, while in the pipe C2 80 is taken as
// a control and 84 stays. The UTF-7 row needs the check after the conversion, because its ESC does
// not exist before.
TEST(Terminal, QuestionnaireTextOnTheConsoleHasNoControls) {
  struct Case {
    const char* what;
    bool screen;
    const char* charset;
    std::string text;
    std::string shown;
  } cases[] = {
      {"letters as they are", true, "", u8"Käse ╔═╗", u8"Käse ╔═╗"},
      {"escapes in a pipe", false, "", "a\x1b]52;c;eA==\x07 b\x1b[2J", "a?]52;c;eA==? b?[2J"},
      {"escapes on a terminal", true, "", "a\x1b]0;t\x07 b\x1bP+q\x1b\\", "a?]0;t? b?P+q?\\"},
      {"tab, DEL and BEL", true, "", "a\tb\x7f\x07", "a?b??"},
      {"C1 controls in UTF-8", true, "",
       "\xc2\x9b"
       "6n \xc2\x9d"
       "0;t\xc2\x9c",
       "?6n ?0;t?"},
      {"CP437 letters the conversion makes stay", true, "", "\xc2\x80\x84", u8"┬Çä"},
      {"the same bytes in a pipe", false, "", "\xc2\x80\x84", "?\x84"},
      {"a control only the conversion makes", true, "UTF-7", "+ABs-[2J\xff", "?[2J?"},
      {"a C1 control only the conversion makes", true, "ISO-8859-1", "K\xe4se\x9b", u8"Käse?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With utf8 true throughout, screen alone decides whether a row is converted.
    TerminalAs as({c.screen, true, c.charset});
    EXPECT_EQ(c.shown, consoleText(c.text));
  }
}

// A known name comes back as given; an empty or unknown one gives CP437.
TEST(Terminal, SourceCharsetFallsBackToCP437) {
  EXPECT_EQ("CP437", sourceCharset(""));
  EXPECT_EQ("ISO-8859-1", sourceCharset("ISO-8859-1"));
  EXPECT_EQ("CP850", sourceCharset("CP850"));
  EXPECT_EQ("CP437", sourceCharset("NO-SUCH-CHARSET"));
}

TEST(Terminal, ScreenStartsWithAFormFeedOrAClearedScreen) {
  for (bool screen : {false, true}) {
    // Only screen changes between the rounds, and out is a string stream both times, so the choice
    // must come from the settings and not from the stream.
    TerminalAs as({screen, true, ""});
    std::ostringstream out;
    beginScreen(out);
    EXPECT_EQ(screen ? kClear : "\f", out.str());
  }
}

TEST(Terminal, DetectsTheLocaleAndLeavesTheProgramsAsItWas) {
  EnvironmentAs charset("POLLDECK_CHARSET", "ISO-8859-15");
  // Cleared so that LC_ALL alone names the locale under test.
  EnvironmentAs lang("LANG", std::nullopt);
  struct Case {
    const char* locale;
    // The last row ends in UTF-8 but names no real locale, so the name's ending must not be enough
    // for a yes.
    bool utf8;
  } cases[] = {{"C.UTF-8", true}, {"C", false}, {"no_such_LOCALE.UTF-8", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EnvironmentAs all("LC_ALL", std::string(c.locale));
    TerminalSettings found = detectTerminal();
    EXPECT_EQ(c.utf8, found.utf8);
    EXPECT_EQ("ISO-8859-15", found.charset);
    // A null argument asks for the current locale without changing it. "C" is what a program
    // starts with, so detection must have put it back.
    EXPECT_STREQ("C", std::setlocale(LC_CTYPE, nullptr));
  }
}

// The question screen, EDIT's list and a report on standard output, and the
// files MAKE, READ and EDIT write.
TEST(Terminal, OnlyTheConsoleGetsConvertedText) {
  ScratchDir dir;
  dir.write("PD042.cfg", kDosCfg);
  // BC picks answer 1 of the first question and answer 2 of the second, which the reports below
  // spell out.
  dir.write("msg.txt", dos("Hallo!\n... PD042:BC\n"));
  auto screen = [](const std::string& question, const std::vector<std::string>& answers,
                   const std::string& start) {
    // Cuts off the form feed that questionScreen starts with and puts start in its place; the
    // newline and banner after it stay.
    return start + questionScreen(2, 2, question, answers).substr(1);
  };
  const std::vector<std::string> raw_drinks = {"Kaffee", "Tee", "Kakao \xb3 Milch"};
  const std::string raw_drink = "\xc9\xcd\xbb Lieblingsgetr\x84nk?";
  const std::string raw_size =
      "Gr\x94\xe1"
      "e?";
  struct Case {
    const char* what;
    bool screen;
    bool utf8;
    std::string edit_out;
  } cases[] = {
      {"UTF-8 terminal", true, true,
       "Pick a question to edit...\n1. " + kSize + "\n2. " + kDrink +
           "\n\nPlease select within 1 - 2: " + screen(kDrink, kDrinks, kClear)},
      {"terminal in CP437", true, false,
       "Pick a question to edit...\n1. " + raw_size + "\n2. " + raw_drink +
           "\n\nPlease select within 1 - 2: " + screen(raw_drink, raw_drinks, kClear)},
      {"pipe", false, false,
       "Pick a question to edit...\n1. " + raw_size + "\n2. " + raw_drink +
           "\n\nPlease select within 1 - 2: " + screen(raw_drink, raw_drinks, "\f")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalAs as({c.screen, c.utf8, ""});
    // Written anew each round because EDIT saves over it; otherwise BA from the round before would
    // satisfy the check below.
    dir.write("s.txt", dos("... PD042:BC\n"));
    // The replies choose question 2, give it answer 0 and decline another edit. Only the second
    // letter changes, from C to A.
    RunResult edit = runInProcess({"EDIT", dir.path(), dir.file("s.txt")}, "2\n0\nn\n");
    EXPECT_EQ(0, edit.status);
    EXPECT_EQ(c.edit_out + "\nDo you want to edit another question (y/N): " +
                  "Your new Polldeck datastring has been saved succesfully...\n",
              edit.out);
    EXPECT_EQ(dos("... PD042:BA\n"), dir.read("s.txt"));

    RunResult read =
        runInProcess({"READ", dir.path(), dir.file("msg.txt"), dir.file("p.txt"), "x"});
    EXPECT_EQ(0, read.status);
    // The same DOS bytes are expected in all three rounds, so conversion for the console must not
    // reach the file.
    EXPECT_EQ(dos(banner() + raw_size +
                  "\n\x9a"
                  "ber 1,60 m\n\n" +
                  raw_drink + "\nKakao \xb3 Milch\n\n"),
              dir.read("p.txt"));

    // The output name "-" sends the report to the console, where it is converted on a UTF-8
    // terminal and has LF instead of CR LF.
    RunResult shown = runInProcess({"READ", dir.path(), dir.file("msg.txt"), "-", "x"});
    EXPECT_EQ(0, shown.status);
    const std::string profile = c.utf8 ? kSize + u8"\nÜber 1,60 m\n\n" + kDrink + "\n" + kDrinks[2]
                                       : raw_size +
                                             "\n\x9a"
                                             "ber 1,60 m\n\n" +
                                             raw_drink + "\n" + raw_drinks[2];
    EXPECT_EQ(banner() + profile + "\n\n", shown.out);

    RunResult make = runInProcess({"MAKE", dir.file("PD042.cfg"), dir.file("m.txt")}, "0\n0\n");
    EXPECT_EQ(0, make.status);
    EXPECT_NE(std::string::npos, make.out.find(c.utf8 ? kSize : raw_size));
  }
}

// The built program, with a UTF-8 locale and POLLDECK_CHARSET set, writes
// into a pipe exactly what it always wrote.
TEST(TerminalProgram, PipedScreensKeepTheFormFeedAndTheBytes) {
  // Set before the program starts, because the shell and the program inherit the environment of
  // that moment. The charset would matter on a terminal, but here standard output is a file.
  EnvironmentAs all("LC_ALL", std::string("C.UTF-8"));
  EnvironmentAs charset("POLLDECK_CHARSET", std::string("ISO-8859-1"));
  ScratchDir dir;
  dir.write("PD042.cfg", kDosCfg);
  // The file names are relative because runBinary enters the folder first. It also requires this
  // suite's name to end in "Program".
  RunResult r = runBinary(dir.path(), {"MAKE", "PD042.cfg", "m.txt"}, "0\n2\n");
  EXPECT_EQ(0, r.status);
  // The two screens follow each other directly, since replies read from a file are not echoed.
  // Each starts with the form feed, and the CP437 bytes are unchanged.
  EXPECT_EQ(questionScreen(1, 2,
                           "Gr\x94\xe1"
                           "e?",
                           {"Unter 1,60 m",
                            "\x9a"
                            "ber 1,60 m"}) +
                questionScreen(2, 2, "\xc9\xcd\xbb Lieblingsgetr\x84nk?",
                               {"Kaffee", "Tee", "Kakao \xb3 Milch"}) +
                "Done! Your Polldeck datastring has been generated.\n\n",
            r.out);
  EXPECT_EQ("", r.err);
}
