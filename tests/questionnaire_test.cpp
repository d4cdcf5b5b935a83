// Loading questionnaires and looking texts up in them.
#include "questionnaire/questionnaire.h"

#include <gtest/gtest.h>

#include "exit.h"
#include "polldeck.h"
#include "support.h"

namespace {

const std::string kAgeSmoke = ageSmokeQuestionnaire("001");

// Loads bytes as a questionnaire and returns the exit status, or -1 when the
// loader returned normally.
int load(const std::string& bytes, const std::string& prefix = "") {
  static ScratchDir dir;
  dir.write("PD.cfg", bytes);
  resetState();
  PREFIX = prefix;
  CapturedConsole console;
  return exitStatusOf([] { readCFG(dir.file("PD.cfg")); });
}

std::vector<std::string> entries() {
  std::vector<std::string> all;
  for (std::size_t k = 0; k < umem.size(); ++k) all.push_back(entryText(k));
  return all;
}

}  // namespace

TEST(Questionnaire, IndexesQuestionsAndAnswerLines) {
  ASSERT_EQ(-1, load(kAgeSmoke));
  EXPECT_EQ(2, QUESTIONS);
  EXPECT_EQ(6, ANSWERS);
  EXPECT_EQ("... PD001:", PREFIX);
  EXPECT_STREQ("What is your age?", questionText(0));
  EXPECT_STREQ("Do you smoke?", questionText(1));
  EXPECT_EQ((std::vector<std::string>{"Under 20", "20 or over", "@", "Yes", "No", "@"}), entries());
  EXPECT_EQ(0u, answerGroupStart(0));
  EXPECT_EQ(3u, answerGroupStart(1));
  EXPECT_EQ(2, answerCount(0));
  EXPECT_EQ(2, answerCount(3));
}

TEST(Questionnaire, ReadsFilesWithLfOnlyWhole) {
  // Without CRs the last byte must not be lost.
  ASSERT_EQ(-1, load("/001/001/0003@\nQ\nYes\nNo"));
  EXPECT_EQ((std::vector<std::string>{"Yes", "No"}), entries());
}

TEST(Questionnaire, KeepsAGivenPrefixAndBuildsOneFromTheNumber) {
  ASSERT_EQ(-1, load("/042/001/0002@\nQ\nA\n@\n"));
  EXPECT_EQ("... PD042:", PREFIX);
  ASSERT_EQ(-1, load("/042/001/0002@\nQ\nA\n@\n", "... PD777:"));
  EXPECT_EQ("... PD777:", PREFIX);
}

TEST(Questionnaire, QuestionOnItsMarkerLine) {
  ASSERT_EQ(-1, load("/001/002/0005\n@ First?\nA\nB\n@ Second?\nC\n@\n"));
  EXPECT_STREQ("First?", questionText(0));
  EXPECT_STREQ("Second?", questionText(1));
  // A marker line reads as a separator, and the header did not hold the first
  // '@', so the first question is left without answers.
  EXPECT_EQ((std::vector<std::string>{"@", "A", "B", "@", "C"}), entries());
  EXPECT_EQ(0, answerCount(answerGroupStart(0)));
  EXPECT_EQ(2, answerCount(answerGroupStart(1)));
}

TEST(Questionnaire, CountsLimitWhatIsIndexed) {
  std::string seven = "/001/005/0099@\n";
  for (int i = 0; i < 7; ++i) seven += "Q" + std::to_string(i) + "\nA\n@\n";
  ASSERT_EQ(-1, load(seven));
  EXPECT_EQ(5u, qmem.size());
  EXPECT_STREQ("Q4", questionText(4));
  EXPECT_STREQ("", questionText(5));
}

TEST(Questionnaire, AtSignInsideATextSplitsIt) {
  ASSERT_EQ(-1, load("/001/003/0004@\nMail@home?\nYes\nNo\n@\n"));
  EXPECT_STREQ("Mail@", questionText(0));
  EXPECT_STREQ("ome?", questionText(1));
}

TEST(Questionnaire, LookupsStayInsideTheIndexes) {
  // Counts larger than the body: questions never reached have empty texts and
  // answer groups end with the last filled slot.
  ASSERT_EQ(-1, load("/001/004/0050@\nOnly?\nYes\nNo"));
  EXPECT_STREQ("", questionText(3));
  EXPECT_STREQ("", questionText(-1));
  EXPECT_EQ(2, answerCount(answerGroupStart(0)));
  EXPECT_EQ(0, answerCount(answerGroupStart(3)));
  EXPECT_STREQ("", entryText(99));
  // An '@' as the very last byte, and as the next-to-last.
  ASSERT_EQ(-1, load("/001/001/0001@\nQ\nA\n@"));
  EXPECT_STREQ("Q", questionText(0));
  ASSERT_EQ(-1, load("/001/002/0009@\nQ\nA\n@x"));
  EXPECT_STREQ("", questionText(1));
}

TEST(Questionnaire, NulEndsTheTextItStandsIn) {
  ASSERT_EQ(-1, load(std::string("/001/001/0002@\nQu\0est\nA\n@\n", 26)));
  EXPECT_STREQ("Qu", questionText(0));
}

TEST(Questionnaire, ZeroQuestionsIsAnEmptyQuestionnaire) {
  ASSERT_EQ(-1, load("/001/000/0000@\n"));
  EXPECT_EQ(0, QUESTIONS);
  EXPECT_TRUE(qmem.empty());
  EXPECT_TRUE(umem.empty());
}

TEST(Questionnaire, MalformedHeadersEndWithStatus20) {
  const char* headers[] = {
      "/001-002/0006@\n", "/001/002-0006@\n", "/001/0x2/0006@\n", "/001/002/00 6@\n",
      "/001/002/000\n",   "",                 "\n",
  };
  for (const char* h : headers) EXPECT_EQ(20, load(h)) << h;
  // Exactly thirteen characters is enough.
  EXPECT_EQ(-1, load("/001/000/0000"));
}

TEST(Questionnaire, MissingFileEndsWithStatus1) {
  resetState();
  ScratchDir dir;
  CapturedConsole console;
  EXPECT_EQ(1, exitStatusOf([&] { readCFG(dir.file("PD123.cfg")); }));
  EXPECT_EQ(cantOpenCfg(dir.file("PD123.cfg")) + "\n", console.err.str());
}

TEST(Questionnaire, ShippedQuestionnairesLoad) {
  for (const char* name : {"questionnaires/PD001.cfg", "questionnaires/PD100.cfg"}) {
    resetState();
    readCFG(sourcePath(name));
    EXPECT_EQ(static_cast<std::size_t>(QUESTIONS), qmem.size()) << name;
    EXPECT_EQ(static_cast<std::size_t>(ANSWERS), umem.size()) << name;
    for (int q = 0; q < QUESTIONS; ++q) {
      int count = answerCount(answerGroupStart(q));
      EXPECT_GE(count, 2) << name << " question " << q;
      EXPECT_LE(count, 12) << name << " question " << q;
    }
  }
}
