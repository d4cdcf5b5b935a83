// READ's profile report: the three styles, the registration line, and the
// notices for short and tampered datastrings.
#include "report/report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "polldeck.h"
#include "support.h"

namespace {

// Drives READ in-process and compares the whole report file, or the refusal, with an expected
// text. The report() helper builds a fresh folder holding a questionnaire and a message, runs
// READ, checks for a quiet success and returns the bytes written. The tests put banner() before
// the expected body and pass both through dos() to compare them. The tests for refused or failed
// writes call runInProcess() themselves, since they expect status 1 and a line on stderr, which
// report() would count as failures.
const std::string kAgeSmoke = ageSmokeQuestionnaire("002");

const char* const kShort = "This is not a real Polldeck string...\n";
const char* const kLoser =
    "This person is a loser! Why?\nBecause he deliberately tried to make Polldeck fuck up its "
    "output...\n\n\n";

// Reads "... PD<number>:<answers>" with the questionnaire cfg in the given
// style and returns the report file. A report, whatever it says, ends with
// status 0 and nothing on the console.
std::string report(const std::string& answers, const std::string& style = "plain",
                   const std::string& cfg = kAgeSmoke, const std::string& number = "002") {
  // The number goes into both the file name and the tagline, so READ finds this cfg for the
  // message.
  ScratchDir dir;
  dir.write("PD" + number + ".cfg", cfg);
  dir.write("msg.txt", "Bye!\r\n... PD" + number + ":" + answers + "\r\n");
  RunResult r = runInProcess({"READ", dir.path(), dir.file("msg.txt"), dir.file("out.txt"), style});
  // These stay EXPECT: gtest's ASSERT macros return without a value and won't compile in a
  // function that returns a string.
  EXPECT_EQ(0, r.status) << answers;
  EXPECT_EQ("", r.out) << answers;
  EXPECT_EQ("", r.err) << answers;
  return dir.read("out.txt");
}

std::string plain(const char* question, const char* answer) {
  return std::string(question) + "\n" + answer + "\n\n";
}

}  // namespace

TEST(Report, AgeAndSmokeInEveryStyle) {
  std::string ansi =
      "\x1b[32mWhat is your age?\x1b[0m\n20 or over\n\n\x1b[32mDo you smoke?\x1b[0m\nYes\n\n";
  std::string mail = "> What is your age?\n20 or over\n\n> Do you smoke?\nYes\n\n";
  // Hides the helper plain() until the end of this test.
  std::string plain = "What is your age?\n20 or over\n\nDo you smoke?\nYes\n\n";
  struct Case {
    const char* style;
    // A reference, so the three texts above must outlive the table.
    const std::string& body;
  } cases[] = {
      {"ANSI", ansi},   {"ansi", ansi},    {"AnSi", ansi},   {"MAIL", mail},  {"Mail", mail},
      {"mail", mail},   {"NOANSI", plain}, {"plain", plain}, {"xyz", plain},  {"", plain},
      {"ANSIX", plain}, {"MAI", plain},    {"QNSI", plain},  {"XAIL", plain},
  };
  // Case is ignored but the whole word must match: "AnSi" gives colours, while "ANSIX" and "MAI"
  // fall back to plain.
  for (const Case& c : cases) EXPECT_EQ(dos(banner() + c.body), report("BA", c.style)) << c.style;
}

TEST(Report, AnswerStrings) {
  std::string age_smoke = plain("What is your age?", "20 or over") + plain("Do you smoke?", "Yes");
  std::string first = plain("What is your age?", "20 or over");
  // Literals are split after some hex escapes because an escape takes in every hex digit that
  // follows: "\x80A" would be one escape, not a byte and an A.
  struct Case {
    std::string answers;
    std::string body;
  } cases[] = {
      {"BA", age_smoke},
      {"AB", plain("What is your age?", "Under 20") + plain("Do you smoke?", "No")},
      {"BAXYZ", age_smoke},
      {"BC", kLoser},  // the report written so far is discarded
      {"CA", kLoser},
      {"0A", kLoser},  // '0' before the last position
      {"@A", kLoser},
      {"\x80"
       "A",
       kLoser},
      {"B\xC1", kLoser},
      {"B\xFF"
       "0123",
       kLoser},
      {"B", kShort},
      {"", kShort},
      {"B0123", first + "Registration #123\n\n"},
      {"A0", plain("What is your age?", "Under 20") + "Registration #\n\n"},
      {"B0123456789ABC", first + "Registration #123456789\n\n"},
      {"B0\x01\x1b[2J\x7fok", first + "Registration #??[2J?ok\n\n"},
      {"B0\x1b[31mRED12345", first + "Registration #?[31mRED1\n\n"},
      {"B0\x9b", first + "Registration #\x9b\n\n"},
      // The C1 controls as UTF-8 writes them; other two-byte letters stay.
      {"B0\xc2\x9b"
       "6n",
       first + "Registration #?6n\n\n"},
      {"B0\xc2\x9d"
       "0;x\x07\xc2\x80",
       first + "Registration #?0;x??\n\n"},
      {"B0\xc2\xa0\xc3\xa9\xc2\x7f", first + "Registration #\xc2\xa0\xc3\xa9\xc2?\n\n"},
  };
  // Each letter picks an answer by its place: in "BA", B is the second answer to question 1 and A
  // the first to question 2. A '0' in the last place starts a registration, cut to nine characters
  // with control characters shown as '?': ESC "[31mRED12345" gives "?[31mRED1".
  for (const Case& c : cases) EXPECT_EQ(dos(banner() + c.body), report(c.answers)) << c.answers;
}

// With no questions to answer, even an empty string is not too short, and letters or digits are
// ignored.
TEST(Report, QuestionnaireWithoutQuestionsGivesTheBannerOnly) {
  for (const char* answers : {"", "XYZ", "0123"})
    EXPECT_EQ(dos(banner()), report(answers, "ANSI", "/003/000/0000\r\n", "003")) << answers;
}

TEST(Report, QuestionsTheQuestionnaireDoesNotHold) {
  // The header claims three questions; the text holds two.
  const char* cfg = "/004/003/0006@\nQ1\nA1\nB1\n@\nQ2\nA2\nB2\n@\n";
  std::string two = plain("Q1", "B1") + plain("Q2", "A2");
  // The third A answers a question the text lacks, so the string counts as tampered.
  EXPECT_EQ(dos(banner() + kLoser), report("BAA", "plain", cfg, "004"));
  // The header's count of three sets the last place, so the '0' in third position is a valid
  // registration.
  EXPECT_EQ(dos(banner() + two + "Registration #x\n\n"), report("BA0x", "plain", cfg, "004"));
}

TEST(Report, ReportNeverReplacesTheMessageItself) {
  ScratchDir dir;
  dir.write("PD002.cfg", kAgeSmoke);
  dir.write("msg.txt", "Hi\r\n... PD002:AB Hanna\r\n");
  std::string msg = dir.file("msg.txt");
  RunResult r = runInProcess({"READ", dir.path(), msg, msg, "Mail"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("\"" + msg + "\" is the message file \"" + msg + "\"; READ will not write over it...\n",
            r.err);
  EXPECT_EQ("Hi\r\n... PD002:AB Hanna\r\n", dir.read("msg.txt"));
}

TEST(Report, FileThatCannotTakeTheReportIsAFailure) {
  // On Linux this device opens normally, but writes to it fail as on a full disk.
  const std::string full = "/dev/full";
  if (!std::filesystem::exists(full)) GTEST_SKIP() << "no " << full << " here";
  ScratchDir dir;
  dir.write("PD002.cfg", kAgeSmoke);
  // One string for each kind of output: a full report, the short notice and the tampered notice.
  for (const char* answers : {"BA", "B", "BC"}) {
    dir.write("msg.txt", std::string("... PD002:") + answers + "\n");
    RunResult r = runInProcess({"READ", dir.path(), dir.file("msg.txt"), full, "plain"});
    EXPECT_EQ(1, r.status) << answers;
    EXPECT_EQ("Can't write to \"/dev/full\"...\n", r.err) << answers;
  }
}

#ifndef _WIN32
// An earlier report is replaced only by a complete one: a disk that fills up
// halfway leaves it as it was and nothing beside it.
TEST(Report, AnEarlierReportIsReplacedOnlyByACompleteOne) {
  // Differs from what any of the three strings would produce, so a rewrite can't go unnoticed.
  const std::string earlier = dos(std::string(PD_SIGN) + plain("Do you smoke?", "No"));
  for (const char* answers : {"BA", "B", "BC"}) {
    SCOPED_TRACE(answers);
    ScratchDir dir;
    dir.write("PD002.cfg", kAgeSmoke);
    dir.write("msg.txt", std::string("... PD002:") + answers + "\n");
    dir.write("out.txt", earlier);
    RunResult r;
    {
      // Lives only in this block, so it is gone before the checks below; r is declared outside to
      // survive it.
      SmallFileLimit limit;
      r = runInProcess({"READ", dir.path(), dir.file("msg.txt"), dir.file("out.txt"), "plain"});
    }
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("Can't write to \"" + dir.file("out.txt") + "\"...\n", r.err);
    EXPECT_EQ(earlier, dir.read("out.txt"));
    // The three are PD002.cfg, msg.txt and out.txt; a fourth would be a leftover partial report.
    EXPECT_EQ(3, std::distance(std::filesystem::directory_iterator(dir.root),
                               std::filesystem::directory_iterator()));
  }
}
#endif
