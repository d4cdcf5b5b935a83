// libpolldeck through its C interface, as a caller sees it: what it decodes,
// makes, edits and counts, compared with what the program writes for the
// same files, and that it keeps two sets apart and reports every failure as
// a status instead of printing or ending the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dostext.h"
#include "lib/polldeck.h"
#include "support.h"

namespace {

// Two questions with two answers each: the first letter of a datastring picks Under 20 (A) or 20
// or over (B), the second Yes (A) or No (B). So PD002:BA reads as 20 or over and Yes, and most
// expected values in these tests rest on that.
const std::string kAgeSmoke = ageSmokeQuestionnaire("002");
// The header has a dash where the well-formed ones have a slash after the number. Its file name is
// still good, so a set lists 003 and reports it as malformed once the questionnaire is needed.
const std::string kBroken = "/003-002/0006@\r\nbroken\r\n";

using SetPtr = std::unique_ptr<polldeck_set, decltype(&polldeck_set_free)>;
using ProfilePtr = std::unique_ptr<polldeck_profile, decltype(&polldeck_profile_free)>;
using TallyPtr = std::unique_ptr<polldeck_tally, decltype(&polldeck_tally_free)>;

// The deleter's type is a plain function pointer, so the function has to be passed with each
// handle; these aliases cannot be built from a pointer alone. A null handle is held without
// calling the deleter.
SetPtr newSet() { return SetPtr(polldeck_set_new(), polldeck_set_free); }

// A string the library handed out, freed with its own function.
std::string taken(char* text) {
  // A null pointer becomes a visible word, because building a string from null is undefined and an
  // empty string would look like an empty text. The edit test counts on this word for its failing
  // rows.
  std::string copy = text ? text : "<null>";
  // The copy is made first, since the bytes are gone after this call.
  polldeck_free(text);
  return copy;
}

// Reports from the library end their lines with LF alone, the program's files with CR LF. Taking
// out each CR of the program's side makes the two comparable byte for byte.
std::string withoutCr(const std::string& text) {
  std::string plain;
  for (char c : text)
    if (c != '\r') plain += c;
  return plain;
}

// What the program's file says, without its CRs and the newlines at its end,
// as a message the library gives.
std::string messageOf(const std::string& file) {
  // A file holding "X\r\n\r\n" gives "X". The CRs go first, or the loop would stop at the first CR
  // before the end.
  std::string text = withoutCr(file);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// A questionnaire folder with the age-and-smoking questionnaire as 002 and a
// malformed 003, the way READ and POLL are given it.
struct Folder {
  // The malformed 003 does not make loading fail: the set then holds two numbers, 002 and 003. 004
  // stays unknown because of its lower-case file name, which the "misnamed file" row of the read
  // test relies on.
  Folder() {
    dir.write("PD002.cfg", kAgeSmoke);
    dir.write("PD003.cfg", kBroken);
    // Not a name READ would open: left out.
    dir.write("pd004.cfg", ageSmokeQuestionnaire("004"));
  }
  // Each call builds a new set, so a test can change or free its own without touching another. The
  // check is an EXPECT because an ASSERT returns without a value and cannot stand in a function
  // that returns one.
  SetPtr load() const {
    SetPtr set = newSet();
    EXPECT_EQ(POLLDECK_OK, polldeck_set_load_folder(set.get(), dir.path().c_str()));
    return set;
  }
  // What READ writes into its report file for message in style.
  std::string programRead(const std::string& message, const char* style) const {
    dir.write("message.txt", message);
    // The report of an earlier call is removed first, so that a run that writes no report cannot
    // pass with the text left by the last one.
    std::filesystem::remove(dir.file("report.txt"));
    runInProcess({"READ", dir.path(), dir.file("message.txt"), dir.file("report.txt"), style});
    return dir.read("report.txt");
  }
  std::string programPoll(const std::vector<std::string>& messages, const char* style) const {
    std::vector<std::string> args = {"POLL", dir.path(), dir.file("results.txt"), style};
    // Each message gets a file of its own, poll0.txt, poll1.txt and so on, named on the command
    // line in the same order as the library is given them. Order matters where a report lists what
    // it found first.
    for (std::size_t i = 0; i < messages.size(); ++i) {
      std::string name = "poll" + std::to_string(i) + ".txt";
      dir.write(name, messages[i]);
      args.push_back(dir.file(name));
    }
    runInProcess(args);
    return dir.read("results.txt");
  }
  ScratchDir dir;
};

// Indexed by the value of polldeck_style, so the order must stay that of the enum, from NOANSI at
// 0 to CSV at 4. A style added there needs its word here, and the loops over styles need their end
// moved.
const char* const kStyleWords[] = {"NOANSI", "ANSI", "MAIL", "HTML", "CSV"};

}  // namespace

// Each row is read once through the library. A failing row is held against the message the program
// ends with; a good one is checked field by field and then as a report in all five styles against
// what READ writes for the same bytes.
TEST(LibraryRead, MessagesDecodeAsReadReportsThem) {
  struct Case {
    const char* name;
    std::string message;
    int status;
    // Looked at only when status is POLLDECK_OK; the failing rows carry a filler value.
    polldeck_result result;
    // Holds what was decoded before reading stopped. For A0REG4711XYZ that is the first question
    // alone: the 0 ends the answers, and the registration that follows keeps nine characters, so
    // the Z falls away.
    std::vector<std::string> answers;  // "question text=answer text"
    const char* registration;
  } cases[] = {
      {"found",
       "Hi\r\n... PD002:BA\r\nBye\r\n",
       POLLDECK_OK,
       POLLDECK_COMPLETE,
       {"What is your age?=20 or over", "Do you smoke?=Yes"},
       nullptr},
      {"the last line counts",
       "... PD002:AA\r\n> ... PD002:BB end\r\n",
       POLLDECK_OK,
       POLLDECK_COMPLETE,
       {"What is your age?=20 or over", "Do you smoke?=No"},
       nullptr},
      {"registered",
       "... PD002:A0REG4711XYZ",
       POLLDECK_OK,
       POLLDECK_COMPLETE,
       {"What is your age?=Under 20"},
       "REG4711XY"},
      {"short", "... PD002:B\r\n", POLLDECK_OK, POLLDECK_SHORT, {}, nullptr},
      // The answers before the tampered one are known; the report shows none.
      {"tampered",
       "... PD002:AC\r\n",
       POLLDECK_OK,
       POLLDECK_TAMPERED,
       {"What is your age?=Under 20"},
       nullptr},
      {"after a Ctrl-Z",
       "... PD002:AA\r\n\x1a... PD002:BB\r\n",
       POLLDECK_OK,
       POLLDECK_COMPLETE,
       {"What is your age?=Under 20", "Do you smoke?=Yes"},
       nullptr},
      {"none", "Just a note.\r\n", POLLDECK_NOT_FOUND, POLLDECK_COMPLETE, {}, nullptr},
      {"number 000", "... PD000:AA\r\n", POLLDECK_NOT_FOUND, POLLDECK_COMPLETE, {}, nullptr},
      {"missing", "... PD009:AA\r\n", POLLDECK_MISSING, POLLDECK_COMPLETE, {}, nullptr},
      {"misnamed file", "... PD004:AA\r\n", POLLDECK_MISSING, POLLDECK_COMPLETE, {}, nullptr},
      {"malformed", "... PD003:AA\r\n", POLLDECK_MALFORMED, POLLDECK_COMPLETE, {}, nullptr},
  };
  Folder folder;
  // One set serves every row, so a message or result left over from an earlier row would show up
  // in a later one.
  SetPtr set = folder.load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    polldeck_profile* raw = nullptr;
    int status = polldeck_read(set.get(), c.message.data(), c.message.size(), &raw);
    // Ownership is taken before the first ASSERT, which may leave the test early; a failed read
    // leaves raw null and nothing is freed.
    ProfilePtr profile(raw, polldeck_profile_free);
    ASSERT_EQ(c.status, status) << polldeck_set_error(set.get());
    if (status != POLLDECK_OK) {
      EXPECT_EQ(nullptr, raw);
      // The message READ ends with, as its report file holds it; a malformed
      // header is said on the console only.
      std::string file = folder.programRead(c.message, "NOANSI");
      // The library's text has no line end, hence messageOf for the file's side. For the malformed
      // questionnaire the expected words are written out, as the report file does not hold them.
      EXPECT_EQ(status == POLLDECK_MALFORMED ? "Wrong CFG file!" : messageOf(file),
                polldeck_set_error(set.get()));
      continue;
    }
    EXPECT_EQ(c.result, polldeck_profile_result(raw));
    std::vector<std::string> answers;
    for (std::size_t i = 0; i < polldeck_profile_count(raw); ++i)
      answers.push_back(std::string(polldeck_profile_question_text(raw, i)) + "=" +
                        polldeck_profile_answer_text(raw, i));
    EXPECT_EQ(c.answers, answers);
    // One index past the last answer must be refused without touching memory: texts give null, the
    // answer gives -1, since 0 is already a real answer, the first one.
    EXPECT_EQ(nullptr, polldeck_profile_question_text(raw, answers.size()));
    EXPECT_EQ(-1, polldeck_profile_answer(raw, answers.size()));
    const char* registration = polldeck_profile_registration(raw);
    // Both sides are turned into strings, with a word for null, because comparing the pointers
    // would compare addresses and a null cannot be made a string.
    EXPECT_EQ(std::string(c.registration ? c.registration : "<none>"),
              registration ? registration : "<none>");
    EXPECT_STREQ("002", polldeck_profile_number(raw));
    for (int style = POLLDECK_STYLE_NOANSI; style <= POLLDECK_STYLE_CSV; ++style) {
      SCOPED_TRACE(kStyleWords[style]);
      char* text = nullptr;
      ASSERT_EQ(POLLDECK_OK,
                polldeck_profile_report(raw, static_cast<polldeck_style>(style), &text));
      // The program runs again for each style on the same message, overwriting message.txt and
      // report.txt, while the library makes all five reports from the one profile.
      EXPECT_EQ(withoutCr(folder.programRead(c.message, kStyleWords[style])), taken(text));
    }
  }
}

// A folder typed without its closing separator names its files as the
// program names them, in READ's report and in POLL's results alike.
TEST(LibraryRead, AFolderWithoutItsSeparatorNamesFilesAsTheProgramDoes) {
  Folder folder;
  std::string bare = folder.dir.path();
  // The scratch path ends in a separator; dropping it gives the folder as a user may type it. Both
  // sides must put it back before the file name, or the texts compared below would name different
  // files.
  bare.pop_back();
  SetPtr set = newSet();
  ASSERT_EQ(POLLDECK_OK, polldeck_set_load_folder(set.get(), bare.c_str()));
  // 009 is not in the folder, which is what makes both sides name the path of the file they looked
  // for.
  const std::string message = "... PD009:AA\r\n";
  folder.dir.write("message.txt", message);
  runInProcess(
      {"READ", bare, folder.dir.file("message.txt"), folder.dir.file("report.txt"), "NOANSI"});
  polldeck_profile* none = nullptr;
  ASSERT_EQ(POLLDECK_MISSING, polldeck_read(set.get(), message.data(), message.size(), &none));
  char* file = nullptr;
  size_t size = 0;
  // This call gives the whole report file with its size, CRs included, so it is compared with the
  // file's bytes as they are, unlike the reports elsewhere in these tests.
  ASSERT_EQ(POLLDECK_OK, polldeck_set_error_file(set.get(), &file, &size));
  EXPECT_EQ(folder.dir.read("report.txt"), std::string(file, size));
  polldeck_free(file);

  // POLL reads the message.txt written above. A vote for an absent questionnaire is no failure of
  // the count: adding succeeds, and the missing file is named in the results instead.
  runInProcess(
      {"POLL", bare, folder.dir.file("results.txt"), "NOANSI", folder.dir.file("message.txt")});
  TallyPtr tally(polldeck_tally_new(set.get()), polldeck_tally_free);
  ASSERT_EQ(POLLDECK_OK, polldeck_tally_add(tally.get(), message.data(), message.size()));
  char* results = nullptr;
  ASSERT_EQ(POLLDECK_OK, polldeck_tally_report(tally.get(), POLLDECK_STYLE_NOANSI, &results));
  EXPECT_EQ(withoutCr(folder.dir.read("results.txt")), taken(results));
}

TEST(LibraryRead, FindGivesTheDatastringReadTakesWithoutAQuestionnaire) {
  SetPtr set = newSet();
  // The text after the blank is not part of the datastring, and the older form on the line before
  // gives way to the PD007 one. The next message has the older form alone, which is then returned
  // whole.
  std::string message = "... Polldeck1.00:ABC\r\n... PD007:CA  rest\r\n";
  char* found = nullptr;
  ASSERT_EQ(POLLDECK_OK, polldeck_find(set.get(), message.data(), message.size(), &found));
  EXPECT_EQ("... PD007:CA", taken(found));
  std::string old = "text\r\n... Polldeck1.00:ABC\r\n";
  ASSERT_EQ(POLLDECK_OK, polldeck_find(set.get(), old.data(), old.size(), &found));
  EXPECT_EQ("... Polldeck1.00:ABC", taken(found));
  ScratchDir dir;
  dir.write("m.txt", message);
  ASSERT_EQ(POLLDECK_OK, polldeck_find_file(set.get(), dir.file("m.txt").c_str(), &found));
  EXPECT_EQ("... PD007:CA", taken(found));
  // The pointer still holds the string that taken has freed. Clearing it lets the last check show
  // that a search without a result hands nothing out.
  found = nullptr;
  EXPECT_EQ(POLLDECK_NOT_FOUND, polldeck_find(set.get(), "none", 4, &found));
  EXPECT_EQ(nullptr, found);
}

TEST(LibrarySets, TwoSetsInOneProgramDoNotMeet) {
  Folder folder;
  SetPtr from_folder = folder.load();
  SetPtr added = newSet();
  std::string colour = "/002/001/0003@\r\nFavourite colour?\r\nRed\r\nBlue\r\n@\r\n";
  // A name given directly may be in any mix of case, as here, while loading a folder leaves out
  // pd004.cfg. Both questionnaires now bear number 002, so a mix-up between the sets would show.
  ASSERT_EQ(POLLDECK_OK, polldeck_set_add(added.get(), "pd002.CFG", colour.data(), colour.size()));

  // One letter answers the single question of the added set completely, but leaves the second
  // question of the folder's 002 open. The same bytes must therefore give two results.
  std::string message = "... PD002:B\r\n";
  polldeck_profile* a = nullptr;
  polldeck_profile* b = nullptr;
  ASSERT_EQ(POLLDECK_OK, polldeck_read(from_folder.get(), message.data(), message.size(), &a));
  ASSERT_EQ(POLLDECK_OK, polldeck_read(added.get(), message.data(), message.size(), &b));
  ProfilePtr pa(a, polldeck_profile_free), pb(b, polldeck_profile_free);
  EXPECT_EQ(POLLDECK_SHORT, polldeck_profile_result(a));
  EXPECT_EQ(POLLDECK_COMPLETE, polldeck_profile_result(b));

  // What each set holds, and where each says a missing file would be.
  EXPECT_EQ(2u, polldeck_set_count(from_folder.get()));
  EXPECT_STREQ("003", polldeck_set_number(from_folder.get(), 1));
  // A malformed questionnaire is listed under its number but has no question count; -1 tells it
  // apart from a questionnaire with none.
  EXPECT_EQ(-1, polldeck_set_questions(from_folder.get(), "003"));
  EXPECT_EQ(1u, polldeck_set_count(added.get()));
  EXPECT_EQ(1, polldeck_set_questions(added.get(), "002"));
  EXPECT_EQ(2, polldeck_set_questions(from_folder.get(), "002"));
  // Questions and answers are counted from 0, so Blue is answer 1 and index 2 is the first one out
  // of range.
  EXPECT_STREQ("Blue", polldeck_set_answer_text(added.get(), "002", 0, 1));
  EXPECT_EQ(nullptr, polldeck_set_answer_text(added.get(), "002", 0, 2));
  // A set filled by hand has no folder of its own and names the default one, questionnaires/. The
  // loaded set must name the folder it was loaded from, even after the other set has just failed.
  std::string missing = "... PD001:A";
  polldeck_profile* none = nullptr;
  EXPECT_EQ(POLLDECK_MISSING, polldeck_read(added.get(), missing.data(), missing.size(), &none));
  EXPECT_NE(std::string(polldeck_set_error(added.get())).find("\"questionnaires/PD001.cfg\""),
            std::string::npos);
  EXPECT_EQ(POLLDECK_MISSING,
            polldeck_read(from_folder.get(), missing.data(), missing.size(), &none));
  EXPECT_NE(std::string(polldeck_set_error(from_folder.get())).find(folder.dir.file("PD001.cfg")),
            std::string::npos);

  // A profile keeps its questionnaire: the set may change or go.
  std::string other = "/002/001/0003@\r\nPets?\r\nCat\r\nDog\r\n@\r\n";
  // The new text takes the number that profile b was read with. Freeing the set right after goes
  // further: everything checked below must come from what the profile itself holds.
  ASSERT_EQ(POLLDECK_OK, polldeck_set_add(added.get(), "PD002.cfg", other.data(), other.size()));
  added.reset();
  EXPECT_STREQ("Favourite colour?", polldeck_profile_question_text(b, 0));
  EXPECT_STREQ("Blue", polldeck_profile_answer_text(b, 0));
  char* report = nullptr;
  ASSERT_EQ(POLLDECK_OK, polldeck_profile_report(b, POLLDECK_STYLE_MAIL, &report));
  EXPECT_NE(taken(report).find("> Favourite colour?\nBlue\n"), std::string::npos);
}

TEST(LibrarySets, TextsInADosCodePageComeOutInUtf8) {
  // The same question, once as a DOS editor writes it (code page 437), once in
  // UTF-8; the answers are DOS box and Greek letters.
  std::string cfg =
      "/005/002/0006@\r\nGr\x94\xe1"
      "e?\r\n\xc4\xc4\r\n\xe0\xe1\r\n@\r\n"
      "Gr\xc3\xb6\xc3\x9f"
      "e?\r\nja\r\nnein\r\n@\r\n";
  SetPtr set = newSet();
  ASSERT_EQ(POLLDECK_OK, polldeck_set_add(set.get(), "PD005.cfg", cfg.data(), cfg.size()));
  // The literal is cut before the e because a hex escape takes in every hex digit that follows it:
  // \x9fe would be read as one value. The bytes 94 and E1 in the file come out as the UTF-8 pairs
  // C3 B6 and C3 9F.
  EXPECT_STREQ(
      "Gr\xc3\xb6\xc3\x9f"
      "e?",
      polldeck_set_question_text(set.get(), "005", 0));
  // This question was already UTF-8 and must come through unchanged. Since both stand in one file,
  // the encoding cannot be settled once for the whole file.
  EXPECT_STREQ(
      "Gr\xc3\xb6\xc3\x9f"
      "e?",
      polldeck_set_question_text(set.get(), "005", 1));
  // B takes the second answer of the first question, bytes E0 and E1, and A takes "ja" from the
  // second. E1 is a sharp s in code page 437 even next to a Greek letter, which the expected text
  // shows.
  std::string message = "... PD005:BA";
  polldeck_profile* raw = nullptr;
  ASSERT_EQ(POLLDECK_OK, polldeck_read(set.get(), message.data(), message.size(), &raw));
  ProfilePtr profile(raw, polldeck_profile_free);
  EXPECT_STREQ("\xce\xb1\xc3\x9f", polldeck_profile_answer_text(raw, 0));
  char* report = nullptr;
  ASSERT_EQ(POLLDECK_OK, polldeck_profile_report(raw, POLLDECK_STYLE_NOANSI, &report));
  EXPECT_NE(taken(report).find("Gr\xc3\xb6\xc3\x9f"
                               "e?\n\xce\xb1\xc3\x9f\n\nGr\xc3\xb6\xc3\x9f"
                               "e?\nja\n"),
            std::string::npos);
}

TEST(LibraryWrite, MakeTakesOneValidAnswerPerQuestion) {
  struct Case {
    const char* number;
    // Positions counted from 0, one for each question in order: {1, 0} becomes BA. The refused
    // rows have one answer too few, one too many, one past the second answer, and a negative one.
    std::vector<int> answers;
    int status;
    std::string datastring;
  } cases[] = {
      {"002", {1, 0}, POLLDECK_OK, "... PD002:BA"}, {"002", {0, 1}, POLLDECK_OK, "... PD002:AB"},
      {"002", {1}, POLLDECK_BAD_ANSWER, ""},        {"002", {1, 0, 0}, POLLDECK_BAD_ANSWER, ""},
      {"002", {1, 2}, POLLDECK_BAD_ANSWER, ""},     {"002", {-1, 0}, POLLDECK_BAD_ANSWER, ""},
      {"009", {0, 0}, POLLDECK_MISSING, ""},        {"003", {0, 0}, POLLDECK_MALFORMED, ""},
  };
  Folder folder;
  SetPtr set = folder.load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number + ::testing::PrintToString(c.answers));
    char* made = nullptr;
    // A wrong count is refused as a whole and not padded, in contrast to polldeck_edit, which
    // fills a short string up to the question it sets.
    int status = polldeck_make(set.get(), c.number, c.answers.data(), c.answers.size(), &made);
    ASSERT_EQ(c.status, status);
    if (status != POLLDECK_OK) {
      // Failure hands out no string, so there is nothing to free, and each failure leaves some
      // text in the set to explain it.
      EXPECT_EQ(nullptr, made);
      EXPECT_STRNE("", polldeck_set_error(set.get()));
      continue;
    }
    std::string datastring = taken(made);
    EXPECT_EQ(c.datastring, datastring);
    // It reads back as the answers it was made of.
    polldeck_profile* raw = nullptr;
    // Reading back proves that the string is usable and not merely equal to the expected text: the
    // same positions must come out in the same order.
    ASSERT_EQ(POLLDECK_OK, polldeck_read(set.get(), datastring.data(), datastring.size(), &raw));
    ProfilePtr profile(raw, polldeck_profile_free);
    ASSERT_EQ(c.answers.size(), polldeck_profile_count(raw));
    for (std::size_t q = 0; q < c.answers.size(); ++q)
      EXPECT_EQ(c.answers[q], polldeck_profile_answer(raw, q));
  }
}

TEST(LibraryWrite, EditChangesOneAnswerAndKeepsTheRest) {
  struct Case {
    std::string message;
    // Question and answer, both counted from 0. With B0REG42, question 0 and answer 0 change the B
    // to A and leave 0REG42 alone; with an empty string, question 1 and answer 1 first put in an A
    // and then set B.
    int q, a;
    int status;
    std::string datastring;
  } cases[] = {
      {"... PD002:AA\r\n", 1, 1, POLLDECK_OK, "... PD002:AB"},
      {"Hello\r\n... PD002:BB and more\r\n", 0, 0, POLLDECK_OK, "... PD002:AB"},
      // A short string is padded with first answers up to the one set.
      {"... PD002:\r\n", 1, 1, POLLDECK_OK, "... PD002:AB"},
      // Whatever follows the last question's place stays: a registration too.
      {"... PD002:B0REG42\r\n", 0, 0, POLLDECK_OK, "... PD002:A0REG42"},
      {"... PD002:AZ\r\n", 1, 0, POLLDECK_OK, "... PD002:AA"},
      {"... PD002:AA\r\n", 2, 0, POLLDECK_BAD_ANSWER, ""},
      {"... PD002:AA\r\n", -1, 0, POLLDECK_BAD_ANSWER, ""},
      {"... PD002:AA\r\n", 1, 2, POLLDECK_BAD_ANSWER, ""},
      {"no string\r\n", 0, 0, POLLDECK_NOT_FOUND, ""},
      {"... PD009:AA\r\n", 0, 0, POLLDECK_MISSING, ""},
      {"... PD003:AA\r\n", 0, 0, POLLDECK_MALFORMED, ""},
  };
  Folder folder;
  SetPtr set = folder.load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + " q" + std::to_string(c.q) + " a" + std::to_string(c.a));
    char* edited = nullptr;
    // Only the datastring is returned, not the message around it: "Hello" and "and more" are gone
    // from the second row's result.
    ASSERT_EQ(c.status,
              polldeck_edit(set.get(), c.message.data(), c.message.size(), c.q, c.a, &edited));
    // On failure edited is still null, so taken gives its word for null. This also shows that no
    // half-edited string is handed out.
    EXPECT_EQ(c.status == POLLDECK_OK ? c.datastring : "<null>", taken(edited));
  }
}

TEST(LibraryTally, CountsAreNumbersAndTheReportIsPolls) {
  std::vector<std::string> messages = {
      "... PD002:BA\r\n",
      // The same writer again counts no more; a new string is another writer.
      "> ... PD002:BA\r\n... PD002:AA\r\n",
      "... PD002:B0REG1\r\n... PD002:B\r\n... PD002:AC\r\n... PD009:AA\r\n",
  };
  Folder folder;
  SetPtr set = folder.load();
  TallyPtr tally(polldeck_tally_new(set.get()), polldeck_tally_free);
  // The lines below use the handle without looking at it again, so the test must stop here if none
  // was made.
  ASSERT_TRUE(tally);
  // The count keeps the set as it was when it started.
  set.reset();
  for (const std::string& message : messages)
    ASSERT_EQ(POLLDECK_OK, polldeck_tally_add(tally.get(), message.data(), message.size()));
  polldeck_tally* t = tally.get();
  // Questionnaires are listed in the order 002, 009. The second is counted although its file is
  // absent, with its vote as unknown and no questions.
  ASSERT_EQ(2u, polldeck_tally_count(t));
  EXPECT_STREQ("002", polldeck_tally_number(t, 0));
  EXPECT_STREQ("009", polldeck_tally_number(t, 1));
  // The three are BA, AA and B0REG1. The repeated BA is known from the first message, so writers
  // are matched across messages and not just within one.
  EXPECT_EQ(3, polldeck_tally_figure(t, 0, POLLDECK_WRITERS));
  EXPECT_EQ(1, polldeck_tally_figure(t, 0, POLLDECK_REGISTERED));
  EXPECT_EQ(1, polldeck_tally_figure(t, 0, POLLDECK_SHORT_VOTES));
  EXPECT_EQ(1, polldeck_tally_figure(t, 0, POLLDECK_TAMPERED_VOTES));
  EXPECT_EQ(1, polldeck_tally_figure(t, 1, POLLDECK_UNKNOWN_VOTES));
  EXPECT_EQ(-1, polldeck_tally_figure(t, 2, POLLDECK_WRITERS));
  ASSERT_EQ(2, polldeck_tally_questions(t, 0));
  EXPECT_EQ(0, polldeck_tally_questions(t, 1));
  // Rows are questions, columns answers. Age has AA under 20, and BA and B0REG1 at 20 or over, so
  // {1, 2}; smoking has BA and AA for yes, so {2, 0}. The short B and the tampered AC add to their
  // own figures and to no votes, though each has a readable first letter.
  const long long votes[2][2] = {{1, 2}, {2, 0}};
  for (int q = 0; q < 2; ++q)
    for (int a = 0; a < 2; ++a) EXPECT_EQ(votes[q][a], polldeck_tally_votes(t, 0, q, a));
  // There are two answers, so index 2 is out of range and gives -1, which cannot be mistaken for a
  // count of 0.
  EXPECT_EQ(-1, polldeck_tally_votes(t, 0, 0, 2));
  for (int style = POLLDECK_STYLE_NOANSI; style <= POLLDECK_STYLE_CSV; ++style) {
    SCOPED_TRACE(kStyleWords[style]);
    char* text = nullptr;
    ASSERT_EQ(POLLDECK_OK, polldeck_tally_report(t, static_cast<polldeck_style>(style), &text));
    // Reports leave the count as it is, so one tally gives all five, while the program counts the
    // messages afresh for each style.
    EXPECT_EQ(withoutCr(folder.programPoll(messages, kStyleWords[style])), taken(text));
  }
}

TEST(LibraryTally, NothingFoundAndAMalformedQuestionnaireEndTheCount) {
  Folder folder;
  SetPtr set = folder.load();
  TallyPtr tally(polldeck_tally_new(set.get()), polldeck_tally_free);
  char* text = nullptr;
  // Adding a message without a datastring succeeds, since others may still follow. That nothing
  // was found can be told only when the report is asked for.
  ASSERT_EQ(POLLDECK_OK, polldeck_tally_add(tally.get(), "none", 4));
  EXPECT_EQ(POLLDECK_NOT_FOUND, polldeck_tally_report(tally.get(), POLLDECK_STYLE_NOANSI, &text));
  EXPECT_STREQ("No Polldeck datastring was found!", polldeck_tally_error(tally.get()));
  // The good vote comes first on purpose: once the malformed 003 is met, the count stays ended and
  // its report is refused, even though there is a vote to show.
  std::string broken = "... PD002:AA\r\n... PD003:AA\r\n";
  EXPECT_EQ(POLLDECK_MALFORMED, polldeck_tally_add(tally.get(), broken.data(), broken.size()));
  EXPECT_EQ(POLLDECK_MALFORMED, polldeck_tally_report(tally.get(), POLLDECK_STYLE_NOANSI, &text));
  EXPECT_STREQ("Wrong CFG file!", polldeck_tally_error(tally.get()));
  EXPECT_EQ(nullptr, text);
  ScratchDir dir;
  EXPECT_EQ(POLLDECK_UNREADABLE,
            polldeck_tally_add_file(tally.get(), dir.file("absent.txt").c_str()));
}

TEST(LibraryErrors, AreReturnedNeverPrinted) {
  ScratchDir dir;
  SetPtr set = newSet();
  // A plain pointer for the lambdas below to use; the set stays owned by the unique_ptr and must
  // outlive them.
  polldeck_set* s = set.get();
  polldeck_profile* profile = nullptr;
  char* text = nullptr;
  int answers[] = {0, 0};
  std::string message = "... PD003:AA";
  // The rows share one set and their order matters. The "header" row reports a malformed file but
  // the set keeps its number, so the later rows for 003 end as malformed; run before it, they
  // would find 003 missing.
  struct Failure {
    const char* what;
    // Each call is stored and not made here, so that it runs inside the capture of the output
    // further down. The lambdas hold references to the locals above.
    std::function<int()> call;
    int status;
    std::string said;  // a piece of the set's message after it
  } failures[] = {
      {"folder", [&] { return polldeck_set_load_folder(s, dir.file("absent/").c_str()); },
       POLLDECK_UNREADABLE, "absent/"},
      {"name", [&] { return polldeck_set_add(s, "notes.txt", "x", 1); }, POLLDECK_BAD_NAME,
       "notes.txt"},
      {"header", [&] { return polldeck_set_add(s, "PD003.cfg", kBroken.data(), kBroken.size()); },
       POLLDECK_MALFORMED, "Wrong CFG file!"},
      {"message file",
       [&] { return polldeck_read_file(s, dir.file("absent.txt").c_str(), &profile); },
       POLLDECK_UNREADABLE, "absent.txt"},
      {"a folder as message", [&] { return polldeck_read_file(s, dir.path().c_str(), &profile); },
       POLLDECK_UNREADABLE, dir.path()},
      {"malformed", [&] { return polldeck_read(s, message.data(), message.size(), &profile); },
       POLLDECK_MALFORMED, "Wrong CFG file!"},
      {"make", [&] { return polldeck_make(s, "003", answers, 2, &text); }, POLLDECK_MALFORMED,
       "Wrong CFG file!"},
      {"edit", [&] { return polldeck_edit(s, message.data(), message.size(), 0, 0, &text); },
       POLLDECK_MALFORMED, "Wrong CFG file!"},
      {"missing", [&] { return polldeck_make(s, "008", answers, 2, &text); }, POLLDECK_MISSING,
       "PD008.cfg"},
      // Calls without what they need, or with a style the header does not name.
      {"no set", [&] { return polldeck_read(nullptr, "", 0, &profile); }, POLLDECK_INVALID, ""},
      {"no out", [&] { return polldeck_read(s, "", 0, nullptr); }, POLLDECK_INVALID, ""},
      {"no bytes", [&] { return polldeck_find(s, nullptr, 5, &text); }, POLLDECK_INVALID, ""},
      {"no number", [&] { return polldeck_make(s, nullptr, answers, 2, &text); }, POLLDECK_INVALID,
       ""},
      {"no tally", [&] { return polldeck_tally_report(nullptr, POLLDECK_STYLE_CSV, &text); },
       POLLDECK_INVALID, ""},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    // Capture covers the call alone and is ended on both streams before the first check, or the
    // test framework's own failure messages would be swallowed with it.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = f.call();
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.status, status);
    EXPECT_EQ("", out);
    EXPECT_EQ("", err);
    EXPECT_NE(std::string::npos, std::string(polldeck_set_error(s)).find(f.said))
        << polldeck_set_error(s);
    // Both pointers are shared by all rows and never reset, so a failure that handed something out
    // would be noticed at once.
    EXPECT_EQ(nullptr, profile);
    EXPECT_EQ(nullptr, text);
  }
  // A call that succeeds clears the message.
  ASSERT_EQ(POLLDECK_OK, polldeck_set_add(s, "PD002.cfg", kAgeSmoke.data(), kAgeSmoke.size()));
  EXPECT_STREQ("", polldeck_set_error(s));
  EXPECT_EQ(nullptr, polldeck_tally_new(nullptr));
  EXPECT_STREQ("", polldeck_set_error(nullptr));
  EXPECT_STREQ("Not enough memory", polldeck_status_text(POLLDECK_NO_MEMORY));
  EXPECT_STREQ("Unknown status", polldeck_status_text(99));
}

// The header lets a caller give no bytes at all as NULL with size 0: each call
// takes that as an empty file or message, never as a pointer to read.
TEST(LibraryErrors, NoBytesAreAnEmptyFileOrMessage) {
  Folder folder;
  SetPtr set = folder.load();
  TallyPtr tally(polldeck_tally_new(set.get()), polldeck_tally_free);
  polldeck_profile* profile = nullptr;
  char* text = nullptr;
  struct Call {
    const char* what;
    std::function<int()> call;
    int status;
  } calls[] = {
      {"add", [&] { return polldeck_set_add(set.get(), "PD009.cfg", nullptr, 0); },
       POLLDECK_MALFORMED},
      {"find", [&] { return polldeck_find(set.get(), nullptr, 0, &text); }, POLLDECK_NOT_FOUND},
      {"read", [&] { return polldeck_read(set.get(), nullptr, 0, &profile); }, POLLDECK_NOT_FOUND},
      {"edit", [&] { return polldeck_edit(set.get(), nullptr, 0, 0, 0, &text); },
       POLLDECK_NOT_FOUND},
      {"tally", [&] { return polldeck_tally_add(tally.get(), nullptr, 0); }, POLLDECK_OK},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.status, c.call());
    EXPECT_EQ(nullptr, profile);
    EXPECT_EQ(nullptr, text);
  }
}

TEST(LibraryErrors, AnUnknownStyleIsRefused) {
  Folder folder;
  SetPtr set = folder.load();
  std::string message = "... PD002:AA";
  polldeck_profile* raw = nullptr;
  // The profile is good and complete, so the style is the sole reason left for a refusal. The
  // values tried are the neighbours of the valid range, 5 just above CSV and -1 just below NOANSI.
  ASSERT_EQ(POLLDECK_OK, polldeck_read(set.get(), message.data(), message.size(), &raw));
  ProfilePtr profile(raw, polldeck_profile_free);
  char* text = nullptr;
  EXPECT_EQ(POLLDECK_INVALID, polldeck_profile_report(raw, static_cast<polldeck_style>(5), &text));
  EXPECT_EQ(POLLDECK_INVALID, polldeck_profile_report(raw, static_cast<polldeck_style>(-1), &text));
  EXPECT_EQ(nullptr, text);
}

namespace {

// Mail and mailboxes of our own, each holding its vote only once decoded.
const std::string kQuotedPrintable =
    "MIME-Version: 1.0\r\nFrom: Ann Lee <ann@example.org>\r\nSubject: my vote\r\n"
    "Content-Type: text/plain; charset=us-ascii\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
    "Here it is:\r\n... PD002:B=\r\nA and that is all\r\n";
// "Hello,\r\n... PD002:AB\r\nCheers\r\n"
const std::string kBase64 =
    "MIME-Version: 1.0\r\nFrom: bob@example.org\r\nContent-Type: text/plain\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\n"
    "SGVsbG8sDQouLi4gUEQwMDI6QUINCkNoZWVycw0K\r\n";
// The datastring follows a line break tag and touches the closing tag, so the markup must be taken
// out before BB stands on its own.
const std::string kHtmlOnly =
    "MIME-Version: 1.0\r\nFrom: cy@example.org\r\nContent-Type: text/html\r\n\r\n"
    "<html><body><p>Mine:<br>... PD002:BB</p></body></html>\r\n";
// Both parts carry the same vote, as two forms of one text do. A line of two dashes and "cut"
// starts a part, and the one with dashes at its end too closes the message.
const std::string kAlternative =
    "MIME-Version: 1.0\r\nFrom: dee@example.org\r\n"
    "Content-Type: multipart/alternative; boundary=\"cut\"\r\n\r\n"
    "--cut\r\nContent-Type: text/plain\r\n\r\n... PD002:AA\r\n"
    "--cut\r\nContent-Type: text/html\r\n\r\n<p>... PD002:AA</p>=\r\n--cut--\r\n";
// Ann votes twice, her later vote standing; Bob once; a note without a vote.
const std::string kMailbox =
    "From ann@example.org Mon Jan  4 10:00:00 2027\nFrom: ann@example.org\n"
    "Date: Mon, 4 Jan 2027 10:00:00 +0000\n\n... PD002:AA\n\n"
    "From bob@example.org Mon Jan  4 11:00:00 2027\nFrom: bob@example.org\n"
    "Date: Mon, 4 Jan 2027 11:00:00 +0000\n\n... PD002:BA\n\n"
    "From ann@example.org Tue Jan  5 09:00:00 2027\nFrom: ann@example.org\n"
    "Date: Tue, 5 Jan 2027 09:00:00 +0000\n\nChanged my mind:\n... PD002:BB\n\n"
    "From eve@example.org Tue Jan  5 10:00:00 2027\nFrom: eve@example.org\n"
    "Date: Tue, 5 Jan 2027 10:00:00 +0000\n\nNo vote from me.\n";

// path's bytes packed by command ("gzip -c"), written to path + ending.
std::string packedCopy(const std::string& path, const char* command, const char* ending) {
  std::string packed = path + ending;
  // The shell joins the files to the command, which therefore has to read standard input and write
  // standard output. The quotes keep a path with blanks in one piece; a path must not hold a
  // single quote itself. A tool that is not installed fails the check below.
  std::string line = std::string(command) + " <'" + path + "' >'" + packed + "'";
  EXPECT_EQ(0, std::system(line.c_str())) << line;
  return packed;
}

// What the library says of path as READ and as POLL (CSV), as the program's
// files say it: the report or the message that ended the run, no CRs.
struct Said {
  std::string read, poll;
};

// Reads the input twice, once as a message for a profile and once into a new tally, and keeps for
// each either the report or the error. With in_memory the same bytes are handed over as a buffer,
// so the two ways can be compared.
Said librarySays(polldeck_set* set, const std::string& path, bool in_memory) {
  Said said;
  polldeck_profile* raw = nullptr;
  std::string bytes;
  if (in_memory) {
    // Binary mode keeps the bytes unchanged, which compressed files and line ends depend on.
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  int status = in_memory ? polldeck_read(set, bytes.data(), bytes.size(), &raw)
                         : polldeck_read_file(set, path.c_str(), &raw);
  ProfilePtr profile(raw, polldeck_profile_free);
  char* text = nullptr;
  if (status == POLLDECK_OK && polldeck_profile_report(raw, POLLDECK_STYLE_NOANSI, &text) == 0)
    said.read = taken(text);
  else
    said.read = polldeck_set_error(set);
  // The tally has its own error text, separate from the set's, so the failed read above does not
  // colour what the count says.
  TallyPtr tally(polldeck_tally_new(set), polldeck_tally_free);
  status = in_memory ? polldeck_tally_add(tally.get(), bytes.data(), bytes.size())
                     : polldeck_tally_add_file(tally.get(), path.c_str());
  // After a successful read this still points to a string that taken has freed.
  text = nullptr;
  // A failed add keeps its status, so the text returned is the reason for that and not for a
  // report made afterwards.
  if (status == POLLDECK_OK) status = polldeck_tally_report(tally.get(), POLLDECK_STYLE_CSV, &text);
  said.poll = status == POLLDECK_OK ? taken(text) : polldeck_tally_error(tally.get());
  return said;
}

}  // namespace

// Every kind of message the program reads, from a path and from memory: the
// library reads it as READ and POLL do, mail decoded and counted by writer.
TEST(LibraryKindsProgram, ReadAndCountAsTheProgram) {
  Folder folder;
  ScratchDir& dir = folder.dir;
  dir.write("plain.txt", "Hi\r\n... PD002:BA\r\n... PD002:AB\r\n");
  dir.write("qp.eml", kQuotedPrintable);
  dir.write("base64.eml", kBase64);
  dir.write("html.eml", kHtmlOnly);
  dir.write("alternative.eml", kAlternative);
  dir.write("mbox", kMailbox);
  // A Maildir keeps unread messages in new and seen ones in cur, where the name ends in flags such
  // as :2,S. One message goes in each, so both folders must be looked into.
  std::filesystem::create_directories(dir.file("Maildir/new"));
  std::filesystem::create_directories(dir.file("Maildir/cur"));
  dir.write("Maildir/new/1.host", kQuotedPrintable);
  dir.write("Maildir/cur/2.host:2,S", kBase64);
  std::vector<std::string> paths = {"plain.txt", "qp.eml",          "base64.eml",
                                    "html.eml",  "alternative.eml", "mbox"};
  // These paths come back complete, whereas the names above are relative to the scratch folder;
  // the loop tells them apart by the leading slash.
  paths.push_back(packedCopy(dir.file("mbox"), "gzip -c", ".gz"));
  paths.push_back(packedCopy(dir.file("qp.eml"), "bzip2 -c", ".bz2"));
  paths.push_back(packedCopy(dir.file("html.eml"), "xz -c", ".xz"));
  paths.push_back(packedCopy(dir.file("mbox"), "zstd -q -c", ".zst"));
  paths.push_back("Maildir");
  SetPtr set = folder.load();
  for (const std::string& name : paths) {
    SCOPED_TRACE(name);
    std::string path = name[0] == '/' ? name : dir.file(name);
    // Both result files are removed before their runs, so a run that writes nothing cannot be
    // judged by the files of the input before it.
    std::filesystem::remove(dir.file("report.txt"));
    runBinary(dir.path(), {"READ", dir.path(), path, dir.file("report.txt"), "NOANSI"});
    std::filesystem::remove(dir.file("results.csv"));
    RunResult poll =
        runBinary(dir.path(), {"POLL", dir.path(), dir.file("results.csv"), "CSV", path});
    Said program{withoutCr(dir.read("report.txt")), withoutCr(dir.read("results.csv"))};
    // A folder is no message to READ: it says so on the console only.
    if (name == "Maildir") program.read = "\"" + path + "\" is a folder, not a message file...";
    Said got = librarySays(set.get(), path, false);
    EXPECT_EQ(program.read, got.read);
    EXPECT_EQ(program.poll, got.poll) << poll.err;
    // A folder has no bytes to hand over, so the comparison from memory is skipped.
    if (name == "Maildir") continue;
    Said from_memory = librarySays(set.get(), path, true);
    EXPECT_EQ(program.read, from_memory.read);
    EXPECT_EQ(program.poll, from_memory.poll);
  }
}

// A count by writer gives POLL's results in every style.
TEST(LibraryKindsProgram, MailCountedByWriterInEveryStyle) {
  Folder folder;
  ScratchDir& dir = folder.dir;
  dir.write("mbox", kMailbox);
  SetPtr set = folder.load();
  TallyPtr tally(polldeck_tally_new(set.get()), polldeck_tally_free);
  ASSERT_EQ(POLLDECK_OK, polldeck_tally_add_file(tally.get(), dir.file("mbox").c_str()));
  // Ann's mails hold AA and BB and Bob's holds BA: three different strings, but two writers. Mail
  // is thus counted by its sender and not by its string, and Eve, who sent no vote, is left out.
  EXPECT_EQ(2, polldeck_tally_figure(tally.get(), 0, POLLDECK_WRITERS));
  // One count gives every report; the program reads the mailbox again each time and overwrites the
  // same results file.
  for (int style = 0; style < 5; ++style) {
    SCOPED_TRACE(kStyleWords[style]);
    runBinary(dir.path(),
              {"POLL", dir.path(), dir.file("results"), kStyleWords[style], dir.file("mbox")});
    char* text = nullptr;
    ASSERT_EQ(POLLDECK_OK,
              polldeck_tally_report(tally.get(), static_cast<polldeck_style>(style), &text));
    EXPECT_EQ(withoutCr(dir.read("results")), taken(text));
  }
}

// What the program says on the error console beside its result, the library
// keeps for its caller, one reading's at a time.
TEST(LibraryNotices, KeepWhatTheLastReadingSaid) {
  Folder folder;
  SetPtr set = folder.load();
  // The length is given because a string made from the characters alone would stop before the NUL.
  // With the zeros added below, the header is 1024 bytes long.
  std::string header("JAM\0", 4);
  header += std::string(1020, '\0');
  char* found = nullptr;
  // Such a header is not an error to the library: the search ends as not found, and the notice is
  // what tells the caller why.
  EXPECT_EQ(POLLDECK_NOT_FOUND, polldeck_find(set.get(), header.data(), header.size(), &found));
  EXPECT_EQ("message: a JAM base is read from its files, its texts from NAME.jdt\n",
            std::string(polldeck_set_notices(set.get())));
  std::string plain = "... PD002:AA\r\n";
  // The next reading starts with no notices, so the text about the other file must be gone even
  // though the same set is used.
  ASSERT_EQ(POLLDECK_OK, polldeck_find(set.get(), plain.data(), plain.size(), &found));
  polldeck_free(found);
  EXPECT_STREQ("", polldeck_set_notices(set.get()));
  TallyPtr tally(polldeck_tally_new(set.get()), polldeck_tally_free);
  // The tally keeps notices of its own, and the add succeeds, so a caller learns of the unread
  // input from them alone.
  EXPECT_EQ(POLLDECK_OK, polldeck_tally_add(tally.get(), header.data(), header.size()));
  EXPECT_NE(std::string::npos, std::string(polldeck_tally_notices(tally.get())).find("JAM"));
  EXPECT_STREQ("", polldeck_tally_notices(nullptr));
}

// Handles on different threads never meet, mail and compressed files read
// through the modules included: each thread's answers are those of a thread
// alone.
TEST(LibraryThreads, SetsAndTalliesOnThreadsOfTheirOwn) {
  Folder folder;
  ScratchDir& dir = folder.dir;
  dir.write("qp.eml", kQuotedPrintable);
  dir.write("mbox", kMailbox);
  std::vector<std::string> paths = {dir.file("qp.eml"), dir.file("mbox"),
                                    packedCopy(dir.file("mbox"), "xz -c", ".xz")};
  // The expected answers are worked out before any other thread starts, so they are those of a
  // single thread.
  SetPtr alone = folder.load();
  std::vector<Said> wanted;
  for (const std::string& path : paths) wanted.push_back(librarySays(alone.get(), path, false));
  // All four lists exist before the first thread does. The threads hold references to them, and
  // growing the outer vector later would move the elements under those references.
  std::vector<std::vector<Said>> got(4);
  std::vector<std::thread> threads;
  for (std::vector<Said>& said : got)
    threads.emplace_back([&folder, &paths, &said] {
      // Each thread loads its own set, and librarySays makes its profile and tally from it. Shared
      // between threads are just the folder and the paths, which they read and do not change.
      SetPtr set = folder.load();
      // Odd rounds read from memory, even ones from the path, so both ways run at the same time on
      // different threads. Five rounds over three paths give 15 results for each thread.
      for (int round = 0; round < 5; ++round)
        for (const std::string& path : paths)
          said.push_back(librarySays(set.get(), path, round % 2));
    });
  // The lists may be read only when their writers have ended, and a thread still joinable when
  // destroyed would end the whole program.
  for (std::thread& thread : threads) thread.join();
  for (const std::vector<Said>& said : got) {
    ASSERT_EQ(5 * paths.size(), said.size());
    for (std::size_t i = 0; i < said.size(); ++i) {
      // Results lie in rounds of three paths, so i modulo 3 finds the path: result 7 is the second
      // path in round 2. The expected text came from the path, so the rounds from memory must
      // match it as well.
      EXPECT_EQ(wanted[i % paths.size()].read, said[i].read);
      EXPECT_EQ(wanted[i % paths.size()].poll, said[i].poll);
    }
  }
}
