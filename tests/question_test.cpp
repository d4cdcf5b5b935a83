// The question screen: what it shows and how it reads a reply.
#include "interview/question.h"

#include <gtest/gtest.h>

#include <optional>

#include "exit.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"
#include "support.h"

namespace {

// Drives askUser with scripted input and compares the screen, the answer, the exit status and the
// input left over. Most tests go through ask, which loads a fresh three-question file, swaps in a
// captured console and gathers the results in an Asked. Expected screens come from questionScreen,
// which the first test holds against a literal. Answers come back as letters counted from A, while
// a reply out of range gives the character 0.
const std::vector<std::string> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Two answers, twelve answers, and a question whose answers were left out.
std::string questionnaire() {
  // An @ line closes each question, so the last one, closed right after its text, has an empty
  // answer list.
  std::string text = "/001/003/0017@\r\nDo you smoke?\r\nYes\r\nNo\r\n@\r\nYour month?\r\n";
  for (const std::string& month : kMonths) text += month + "\r\n";
  return text + "@\r\nNothing to choose?\r\n@\r\n";
}

void loadQuestionnaire() {
  ScratchDir dir;
  dir.write("PD001.cfg", questionnaire());
  resetState();
  readCFG(dir.file("PD001.cfg"));
}


struct Asked {
  std::optional<char> answer;  // empty when the run was ended
  int status = -1;             // the status the run ended with
  std::string out;
  std::string err;
  std::string unread;  // the input askUser left for the next screen
};

// Runs askUser inside exitStatusOf, so a run that ends leaves answer unset and yields its status,
// while a normal return yields -1. The questionnaire is reloaded on each call, so no call depends
// on the one before.
Asked ask(int q, const std::string& input) {
  loadQuestionnaire();
  CapturedConsole console(input);
  Asked asked;
  asked.status = exitStatusOf([&] { asked.answer = askUser(q); });
  asked.out = console.out.str();
  asked.err = console.err.str();
  // Reading up to the end of input sets stream flags that would make getline fail, so they are
  // cleared first. No input here holds a NUL, so getline takes all that is left.
  console.in.clear();
  std::getline(console.in, asked.unread, '\0');
  return asked;
}

std::string smokeScreen() { return questionScreen(1, 3, "Do you smoke?", {"Yes", "No"}); }

}  // namespace

TEST(Question, ScreenWithTwoAnswers) {
  Asked asked = ask(0, "1\n");
  EXPECT_EQ(
      "\f\n"
      "                           -+- Polldeck v1.20 -+-\n"
      "\n"
      "                   -+- Written by the Polldeck developers -+-\n"
      "\n"
      "Question 1 of 3\n"
      "~~~~~~~~~~~~~~~~~\n"
      "Do you smoke?\n"
      "\n"
      " 0 -> Yes\n"
      " 1 -> No\n"
      "\n"
      "Please answer with 0 - 1: ",
      asked.out);
  // Ties questionScreen to the literal above, so the other tests can build their screens with it.
  EXPECT_EQ(smokeScreen(), asked.out);
  EXPECT_EQ(std::optional<char>('B'), asked.answer);
}

// An unreadable reply such as x, -1 or an empty line is skipped without a word and the next line
// is read. A number out of range prints the retry text, uses up one more line as the return key
// and gives 0: "2\nignored\n0\n" leaves "0\n" unread. If input runs out at either point, the run
// ends with status 1.
TEST(Question, Replies) {
  const std::string retry = "Please choose between 0 and 1!\n\nPress return.";
  // Longer than 256 characters with the digit after them, yet still read as 1: leading zeros don't
  // make a reply too long.
  const std::string zeros(300, '0');
  struct Case {
    std::string input;
    std::optional<char> answer;  // empty: the run ends with status 1
    std::string tail;            // what follows the screen
    std::string unread;
  } cases[] = {
      {"0\n", 'A', "", ""},
      {"1\nnext\n", 'B', "", "next\n"},
      {"1\r\n", 'B', "", ""},
      {"1", 'B', "", ""},
      {"1abc\n", 'B', "", ""},
      {zeros + "1\n", 'B', "", ""},
      {"x\n\n1\n", 'B', "", ""},
      {std::string(100000, 'x') + "\n1\n", 'B', "", ""},
      {" 1\n-1\n+1\n\r\n0\n", 'A', "", ""},
      {"2\nignored\n0\n", 0, retry, "0\n"},
      {"7\n\n", 0, retry, ""},
      {"2147483647\n\n", 0, retry, ""},
      {"2147483648\n\n", 0, retry, ""},
      {"99999999999999999999999999\n\n", 0, retry, ""},
      {"", std::nullopt, "\n", ""},
      {"\nx\n", std::nullopt, "\n", ""},
      {"7\n", std::nullopt, retry + "\n", ""},
      // A reply past 256 characters goes whole, however its tail reads.
      {std::string(300, 'x') + "1\n0\n", 'A', "", ""},
      {"2\n" + std::string(257, 'x') + "1\n0\n", 0, retry, "0\n"},
      {"2\n" + std::string(256, 'x') + "1\n0\n", 0, retry, "0\n"},
      {"2\n" + std::string(256, 'x') + "\n0\n", 0, retry, "0\n"},
  };
  for (const Case& c : cases) {
    // One input has 100000 characters, so only its start goes into the trace.
    SCOPED_TRACE(c.input.substr(0, 40));
    Asked asked = ask(0, c.input);
    EXPECT_EQ(c.answer, asked.answer);
    EXPECT_EQ(smokeScreen() + c.tail, asked.out);
    // Tests whether an answer is present, not its value, so the character 0 counts as a normal
    // return.
    EXPECT_EQ(c.answer ? -1 : 1, asked.status);
    EXPECT_EQ(c.answer ? "" : kNoMoreInput, asked.err);
    EXPECT_EQ(c.unread, asked.unread);
  }
}

TEST(Question, TwelveAnswersLineUp) {
  std::string screen = questionScreen(2, 3, "Your month?", kMonths);
  // Numbers are padded to two places, so 9 gets a leading blank and 10 doesn't.
  EXPECT_NE(std::string::npos, screen.find(" 9 -> Oct\n10 -> Nov\n11 -> Dec\n"));
  Asked asked = ask(1, "11\n");
  EXPECT_EQ(screen, asked.out);
  EXPECT_EQ(std::optional<char>('L'), asked.answer);
  asked = ask(1, "12\n\n");
  EXPECT_EQ(screen + "Please choose between 0 and 11!\n\nPress return.", asked.out);
  EXPECT_EQ(std::optional<char>(0), asked.answer);
}

// The highest choice is the number of answers less one, here -1, so even 0 is out of range and
// gets the retry text.
TEST(Question, NoAnswersAcceptsNoReply) {
  std::string screen = questionScreen(3, 3, "Nothing to choose?", {});
  EXPECT_NE(std::string::npos, screen.find("Nothing to choose?\n\n\nPlease answer with 0 - -1: "));
  Asked asked = ask(2, "0\n\n");
  EXPECT_EQ(screen + "Please choose between 0 and -1!\n\nPress return.", asked.out);
  EXPECT_EQ(std::optional<char>(0), asked.answer);
  asked = ask(2, "");
  EXPECT_EQ(screen + "\n", asked.out);
  EXPECT_EQ(1, asked.status);
  EXPECT_EQ(kNoMoreInput, asked.err);
}

TEST(Question, TerminalGetsAClearedScreenAndUtf8) {
  ScratchDir dir;
  dir.write("PD001.cfg",
            "/001/001/0003@\r\nMag \x84ltere?\r\nJa \xb3 Nein\r\n\xda\xc4\xbf\r\n@\r\n");
  // On a terminal the escape sequence takes the place of the form feed that opens questionScreen,
  // hence substr(1). The file's bytes go out unchanged unless utf8 is set; then \x84 becomes ä and
  // \xb3 becomes │.
  struct Case {
    const char* what;
    bool screen;
    bool utf8;
    std::string shown;
  } cases[] = {
      {"pipe", false, false,
       questionScreen(1, 1, "Mag \x84ltere?", {"Ja \xb3 Nein", "\xda\xc4\xbf"})},
      {"UTF-8 terminal", true, true,
       "\x1b[H\x1b[2J" + questionScreen(1, 1, u8"Mag ältere?", {u8"Ja │ Nein", u8"┌─┐"}).substr(1)},
      {"terminal in CP437", true, false,
       "\x1b[H\x1b[2J" +
           questionScreen(1, 1, "Mag \x84ltere?", {"Ja \xb3 Nein", "\xda\xc4\xbf"}).substr(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetState();
    readCFG(dir.file("PD001.cfg"));
    TerminalAs as({c.screen, c.utf8, ""});
    CapturedConsole console("1\n");
    EXPECT_EQ('B', askUser(0));
    EXPECT_EQ(c.shown, console.out.str());
  }
}
