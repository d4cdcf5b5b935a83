// The loader, the locator's choice and the decoder as values: what a run that
// reads many questionnaires and datastrings calls again and again.
#include <gtest/gtest.h>

#include "datastring/locator.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"
#include "report/profile.h"
#include "support.h"

namespace {

// The answers a profile names, as "question:answer" pairs from 1 and 0, and the verdict.
std::string shape(const Profile& p) {
  const char* verdicts[] = {"complete", "short", "tampered"};
  std::string text = verdicts[static_cast<int>(p.verdict)];
  for (const ProfileAnswer& a : p.answers)
    text += " " + std::to_string(a.question + 1) + ":" + std::to_string(a.answer);
  if (p.registered) text += " #" + p.registration;
  return text;
}

}  // namespace

TEST(Values, ManyQuestionnairesLoadWithoutTouchingTheModesState) {
  ScratchDir dir;
  dir.write("PD002.cfg", ageSmokeQuestionnaire("002"));
  dir.write("PD003.cfg", "/003-002/0006@\nbroken\n");
  resetState();
  Questionnaire shipped, age, broken, missing;
  EXPECT_EQ(LoadResult::kLoaded,
            loadQuestionnaire(sourcePath("questionnaires/PD001.cfg"), shipped));
  EXPECT_EQ(LoadResult::kLoaded, loadQuestionnaire(dir.file("PD002.cfg"), age));
  EXPECT_EQ(LoadResult::kMalformed, loadQuestionnaire(dir.file("PD003.cfg"), broken));
  EXPECT_EQ(LoadResult::kUnreadable, loadQuestionnaire(dir.file("PD004.cfg"), missing));
  EXPECT_EQ(0, QUESTIONS);
  EXPECT_EQ("", PREFIX);
  EXPECT_TRUE(filebuffer.empty());
  EXPECT_EQ("001", shipped.number);
  EXPECT_EQ(16, shipped.questions);
  EXPECT_EQ("002", age.number);
  EXPECT_STREQ("Do you smoke?", questionText(age, 1));
  EXPECT_STREQ("How old are you?", questionText(shipped, 0));
  // A rejected file leaves the value as it was.
  EXPECT_EQ("", broken.number);
  EXPECT_EQ(0, broken.questions);
  // Each decodes against its own questionnaire, as often as asked.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ("complete 1:1 2:0", shape(decodeProfile(age, "BA")));
    Profile hanna = decodeProfile(shipped, "CADADBDAACKCBBBA");
    EXPECT_EQ(Profile::Verdict::kComplete, hanna.verdict);
    ASSERT_EQ(16u, hanna.answers.size());
    EXPECT_STREQ("26 to 35", hanna.answers[0].answer_text);
    EXPECT_EQ("tampered 1:1", shape(decodeProfile(age, "BC")));
  }
}

TEST(Values, DecodedProfiles) {
  Questionnaire age;
  // The loader takes text as read from the file: CRs already dropped.
  std::string text;
  for (char c : ageSmokeQuestionnaire("002"))
    if (c != '\r') text += c;
  ASSERT_TRUE(parseQuestionnaire(text, age));
  struct Case {
    const char* answers;
    const char* shape;
  } cases[] = {
      {"BA", "complete 1:1 2:0"},
      {"AB", "complete 1:0 2:1"},
      {"BAXYZ", "complete 1:1 2:0"},  // past the last question nothing counts
      {"B", "short"},
      {"", "short"},
      {"BC", "tampered 1:1"},
      {"@A", "tampered"},  // below 'A'
      {"0A", "tampered"},  // a registration mark only counts in the last place
      {"\x81"
       "A",
       "tampered"},  // codes from 128 on read as negative
      {"B0", "complete 1:1 #"},
      {"B0123", "complete 1:1 #123"},
      {"B0123456789XY", "complete 1:1 #123456789"},  // at most nine characters
  };
  for (const Case& c : cases) EXPECT_EQ(c.shape, shape(decodeProfile(age, c.answers))) << c.answers;
}

TEST(Values, TheDatastringAScanChooses) {
  struct Case {
    const char* message;
    bool found;
    const char* number;
    const char* prefix;
    const char* answers;
  } cases[] = {
      {"... PD042:BA\n", true, "042", "... PD042:", "BA"},
      {"... Polldeck1.00:AB sig\n... PD042:BA\n", true, "042", "... PD042:", "BA"},
      {"... PD042:BA\n... Polldeck1.00:AB\n", true, "042", "... PD042:", "BA"},
      {"... Polldeck1.00:AB\n... PD000:BA\n", true, "100", "... Polldeck1.00:", "AB"},
      {"... PD000:BA\n", false, "", "", ""},
      {"nothing here\n", false, "", "", ""},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    dir.write("msg.txt", c.message);
    MessageScan scan = scanMessage(dir.file("msg.txt"));
    ASSERT_TRUE(scan.opened);
    Datastring d;
    EXPECT_EQ(c.found, chooseDatastring(scan, d)) << c.message;
    EXPECT_EQ(c.number, d.number) << c.message;
    EXPECT_EQ(c.prefix, d.prefix) << c.message;
    EXPECT_EQ(c.answers, d.answers) << c.message;
  }
}
