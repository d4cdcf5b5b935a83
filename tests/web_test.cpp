// The page's core, natively: its JSON strings and choices, its questionnaire
// shelf, and READ, MAKE, EDIT and POLL on it giving the very files the program
// writes for the same input.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "dostext.h"
#include "mail/parts.h"
#include "support.h"
#include "shelf/modes.h"
#include "shelf/shelf.h"
#include "web/builtin.h"
#include "web/choices.h"
#include "web/json.h"
#include "web/mail.h"
#include "web/polldeck_web.h"

namespace {

// Both sides of a comparison use these same bytes: written to disk for the program, and put on the
// shelf for the page's core.
const std::string kAgeSmoke = ageSmokeQuestionnaire("002");

// The shipped questionnaires and the age-and-smoking one in questionnaires/
// of a scratch folder that is the working folder while it lives, so that the
// program names files as the page does.
struct WorkingFolder {
  // The old working folder is noted before the body changes it, so the destructor can go back
  // there.
  WorkingFolder() : saved(std::filesystem::current_path()) {
    std::filesystem::create_directory(dir.file("questionnaires"));
    for (const char* name : {"PD001.cfg", "PD100.cfg"})
      std::filesystem::copy_file(sourcePath("questionnaires/") + name,
                                 dir.file("questionnaires/") + name);
    dir.write("questionnaires/PD002.cfg", kAgeSmoke);
    // This moves the whole process, not just the program it starts: a bare "report.txt" in a test
    // then means the file in the scratch folder.
    std::filesystem::current_path(dir.root);
  }
  // A destructor's body runs before the members are destroyed, so the process has left the scratch
  // folder by the time dir goes.
  ~WorkingFolder() { std::filesystem::current_path(saved); }

  ScratchDir dir;
  std::filesystem::path saved;
};

// The counterpart in memory of WorkingFolder: the built-in 001 and 100, and 002 as a user's file.
// A test that gives both sides the same message relies on the two holding the same questionnaires,
// so a change to one needs the same change in the other.
Shelf shelfWithAgeSmoke() {
  Shelf shelf = builtinShelf();
  addToShelf(shelf, "PD002.cfg", kAgeSmoke, false);
  return shelf;
}

// It expects and doesn't assert, because gtest's assertions return without a value and so fit only
// functions returning void. A file that can't be read fails the test, but the caller goes on with
// whatever bytes holds.
std::string shipped(const std::string& relative) {
  std::string bytes;
  EXPECT_TRUE(readRawFile(sourcePath(relative), bytes)) << relative;
  return bytes;
}

// A result's text has the line ends used in memory; this turns it into the bytes of a file, to be
// compared with what the program wrote to disk.
std::string fileOf(const ModeResult& result) { return dosFileBytes(result.text); }

}  // namespace

TEST(WebJson, Strings) {
  struct Case {
    std::string text, json;
  } cases[] = {
      {"", "\"\""},
      {"How old are you?", "\"How old are you?\""},
      {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
      {"a\nb\tc\rd\be\ff", "\"a\\nb\\tc\\rd\\be\\ff\""},
      {std::string("\0\x01\x1b[32m\x1f\x7f", 9), "\"\\u0000\\u0001\\u001b[32m\\u001f\\u007f\""},
      {"<script>alert(1)</script>", "\"<script>alert(1)</script>\""},
      // Valid UTF-8 stands, two to four bytes long.
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      // A code-page letter, an overlong form, a surrogate, a sequence cut short
      // and one past U+10FFFF: each byte that belongs to none becomes U+FFFD.
      {"\x82t\xe9", "\"\xef\xbf\xbdt\xef\xbf\xbd\""},
      {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
      {"x\xe2\x82", "\"x\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.json, jsonString(c.text)) << c.text;
}

// Members come out in the order of the calls. raw() and jsonArray() put in what they are given as
// it stands, so it must be JSON already: "1" comes out as a number, while a string has to go
// through jsonString first.
TEST(WebJson, ObjectsAndArrays) {
  EXPECT_EQ("{}", JsonObject().done());
  EXPECT_EQ("{\"kind\":\"made\",\"complete\":false,\"n\":-3,\"list\":[1,\"a\\\"\"]}",
            JsonObject()
                .text("kind", "made")
                .flag("complete", false)
                .number("n", -3)
                .raw("list", jsonArray({"1", jsonString("a\"")}))
                .done());
  EXPECT_EQ("[]", jsonArray({}));
}

// A place that names no answer becomes -1 and is not dropped, so the choices after it stay with
// their questions: "2,0,,1" still gives 1 to the fourth question. An empty text is no choices at
// all, but a comma at the end opens one more place. Signs other than a minus, spaces and letters
// are refused, as are numbers above 9999.
TEST(WebChoices, Parsed) {
  struct Case {
    const char* text;
    std::vector<int> choices;
  } cases[] = {
      {"", {}},
      {"2", {2}},
      {"2,0,,1", {2, 0, -1, 1}},
      {"-1,3,", {-1, 3, -1}},
      {"9999,10000", {9999, -1}},
      {" 1,1x,+1", {-1, -1, -1}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.choices, parseChoices(c.text)) << c.text;
}

// This holds up the comparisons through fileOf in the tests below: if dosFileBytes and DosOutput
// differed, a mismatch there would say nothing about the reports themselves. The text mixes bare
// line feeds, an empty line, a CR LF and a last line without an end.
TEST(WebFiles, DosBytesAreWhatDosOutputWrites) {
  ScratchDir dir;
  const std::string text = "a\nb\n\nc\r\nd";
  DosOutput out;
  ASSERT_TRUE(out.open(dir.file("out.txt")));
  out.write(text);
  // The file is read back only after it has been closed, so no output can still be waiting in a
  // buffer.
  ASSERT_TRUE(out.close());
  EXPECT_EQ(dir.read("out.txt"), dosFileBytes(text));
}

// The name must match from end to end: PD in either case, exactly three digits, then .cfg in
// either case. Anything else gives an empty number, which addToShelf also returns for a file it
// doesn't take.
TEST(WebShelf, FileNames) {
  struct Case {
    const char* name;
    const char* number;
  } cases[] = {
      {"PD001.cfg", "001"},  {"pd042.CFG", "042"},
      {"Pd999.Cfg", "999"},  {"PD01.cfg", ""},
      {"PD0011.cfg", ""},    {"PDab1.cfg", ""},
      {"PD001.cfg.txt", ""}, {"XD001.cfg", ""},
      {"PD001_cfg", ""},     {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.number, shelfNumber(c.name)) << c.name;
}

TEST(WebShelf, TheUsersFilesTakeTheBuiltInOnesPlace) {
  Shelf shelf = builtinShelf();
  ASSERT_EQ(2u, shelf.entries.size());
  EXPECT_EQ(16, shelf.entries["001"].cfg.questions);
  EXPECT_TRUE(shelf.entries["100"].builtin && shelf.entries["100"].sound);
  // A name that isn't a questionnaire's gives no number and leaves the shelf as it was.
  EXPECT_EQ("", addToShelf(shelf, "notes.txt", kAgeSmoke, false));
  EXPECT_EQ(2u, shelf.entries.size());
  // Stored bytes are read as a file is: CRs dropped, nothing from a Ctrl-Z on.
  EXPECT_EQ("001", addToShelf(shelf, "pd001.cfg", kAgeSmoke + "\x1a/junk@", false));
  const ShelfEntry& mine = shelf.entries["001"];
  // The entry's name is written the standard way, although the file was given as "pd001.cfg".
  EXPECT_EQ("PD001.cfg", mine.name);
  EXPECT_FALSE(mine.builtin);
  EXPECT_EQ(2, mine.cfg.questions);
  EXPECT_STREQ("Do you smoke?", questionText(mine.cfg, 1));
  // The check above means something only if the Ctrl-Z added there is the first one in the text.
  EXPECT_EQ(kAgeSmoke.find('\x1a'), std::string::npos);
  // A malformed file takes the place too, and the earlier entry doesn't come back. It stays on the
  // shelf marked as not sound, which leaves 100 as the one sound questionnaire.
  addToShelf(shelf, "PD001.cfg", "/001-002/0006@\nbroken\n", false);
  EXPECT_FALSE(shelf.entries["001"].sound);
  EXPECT_EQ(1u, soundQuestionnaires(shelf).size());
}

TEST(WebProgram, ReadGivesTheProgramsReportFile) {
  WorkingFolder work;
  Shelf shelf = shelfWithAgeSmoke();
  // In the version 1.00 row a Ctrl-Z stands before a PD001 string. A scan that went past it would
  // prefer that string, which has 4 answers for 16 questions, and the kind would be "short"
  // instead of "profile".
  struct Case {
    const char* what;
    std::string message;
    const char* kind;
  } cases[] = {
      {"example", shipped("examples/message.txt"), "profile"},
      {"old format", shipped("examples/old-message.txt"), "profile"},
      {"short", "... PD001:CADA\n", "short"},
      {"tampered", "... PD001:CADADBDAACKCBBBZ\n", "tampered"},
      {"registered", "Hi\r\n... PD002:B0AB12\r\n", "profile"},
      {"version 1.00", "... Polldeck1.00:ABCABAA\x1a... PD001:AAAA", "profile"},
      {"no datastring", "Nothing here.\n", "notfound"},
      {"missing questionnaire", "... PD007:AB\n", "missing"},
  };
  for (const Case& c : cases) {
    work.dir.write("message.txt", c.message);
    for (const char* style : {"ANSI", "MAIL", "NOANSI"}) {
      SCOPED_TRACE(std::string(c.what) + " " + style);
      // Without this, a run that wrote nothing would be compared with the report left by the style
      // before it.
      std::remove("report.txt");
      runBinary(work.dir.path(), {"READ", "questionnaires/", "message.txt", "report.txt", style});
      ModeResult page = readMessage(shelf, c.message, reportStyleFor(style));
      EXPECT_EQ(c.kind, page.kind);
      // READ writes its report even when it finds no datastring or no questionnaire, so these
      // kinds come with a file too.
      EXPECT_TRUE(page.file);
      EXPECT_EQ(work.dir.read("report.txt"), fileOf(page));
    }
  }
}

TEST(WebProgram, AMalformedHeaderWritesNoReport) {
  WorkingFolder work;
  work.dir.write("questionnaires/PD003.cfg", "/003-002/0006@\nbroken\n");
  work.dir.write("message.txt", "... PD003:AB\n");
  RunResult native =
      runBinary(work.dir.path(), {"READ", "questionnaires/", "message.txt", "report.txt", "x"});
  Shelf shelf = shelfWithAgeSmoke();
  addToShelf(shelf, "PD003.cfg", "/003-002/0006@\nbroken\n", false);
  ModeResult page = readMessage(shelf, "... PD003:AB\n", ReportStyle::kPlain);
  EXPECT_EQ(20, native.status);
  // The scratch folder is new, so a report found here could only come from this run.
  EXPECT_FALSE(work.dir.exists("report.txt"));
  EXPECT_EQ("malformed", page.kind);
  EXPECT_FALSE(page.file);
  // With no report to write, the page shows what the program prints to standard error.
  EXPECT_EQ(native.err, page.text);
}

TEST(WebProgram, MakeGivesTheProgramsFile) {
  WorkingFolder work;
  Shelf shelf = shelfWithAgeSmoke();
  // The program gets one reply a line, and the core the same numbers as a list. Each number is a
  // letter counted from 'A': 1 gives B, 0 gives A and 11 gives L.
  runBinary(work.dir.path(), {"MAKE", "questionnaires/PD001.cfg", "made.txt"},
            "1\n0\n2\n3\n1\n0\n1\n2\n2\n1\n11\n1\n0\n2\n0\n4\n");
  Made made = makeFile(shelf, "001", {1, 0, 2, 3, 1, 0, 1, 2, 2, 1, 11, 1, 0, 2, 0, 4});
  EXPECT_TRUE(made.complete);
  EXPECT_EQ("... PD001:BACDBABCCBLBACAE", made.datastring);
  EXPECT_EQ(work.dir.read("made.txt"), fileOf(made.result));
  // An interview broken off at question 3 leaves the answers before it.
  runBinary(work.dir.path(), {"MAKE", "questionnaires/PD002.cfg", "made.txt"}, "1\n");
  // 7 names no answer of the second question. For the core that ends the interview just as running
  // out of input does for the program, and both keep the B given before.
  Made part = makeFile(shelf, "002", {1, 7});
  EXPECT_FALSE(part.complete);
  EXPECT_EQ("... PD002:B", part.datastring);
  EXPECT_EQ(work.dir.read("made.txt"), fileOf(part.result));
  // The number is looked up before the choices matter, so an empty list is enough here.
  EXPECT_EQ("missing", makeFile(shelf, "005", {}).result.kind);
}

// The program is driven by typed replies and the core by a whole list of choices; both must end at
// the same bytes. Replies count questions from 1 and answers from 0: "7", "2" sets the seventh
// question to answer 2, which turns the seventh letter from D to C.
TEST(WebProgram, EditGivesTheProgramsFileAndKeepsTheTail) {
  WorkingFolder work;
  Shelf shelf = shelfWithAgeSmoke();
  struct Case {
    const char* what;
    std::string message;
    const char* replies;
    // The answers wanted after the edit, one place a question; -1 leaves a place alone and the
    // list may stop early. With {2, 0, -1, 3} on "CA" the third place has no letter to keep, so it
    // is filled with A and the result is "CAAD".
    Choices choices;
    // The answers read before the edit, with -1 where the string has none: past its end, or at the
    // '0' that marks a registration. Left empty, it is not checked.
    Choices found;
    // In the row that answers the registration's place, the B takes the place of the '0' and
    // "XY-12" stays behind it unchanged. A null pointer leaves the string unchecked.
    const char* datastring;
  } cases[] = {
      {"one answer",
       "x\n... PD001:CADADBDAACKCBBBA\n",
       "7\n2\nn\n",
       {2, 0, 3, 0, 3, 1, 2, 0, 0, 2, 10, 2, 1, 1, 1, 0},
       {2, 0, 3, 0, 3, 1, 3, 0, 0, 2, 10, 2, 1, 1, 1, 0},
       "... PD001:CADADBCAACKCBBBA"},
      {"registration kept",
       "... PD002:B0XY-12\r\n",
       "1\n0\nn\n",
       {0, -1},
       {1, -1},
       "... PD002:A0XY-12"},
      {"registration answered",
       "... PD002:B0XY-12\r\n",
       "2\n1\nn\n",
       {1, 1},
       {1, -1},
       "... PD002:BBXY-12"},
      {"short string padded",
       "... PD001:CA\n",
       "4\n3\nn\n",
       {2, 0, -1, 3},
       {2, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
       "... PD001:CAAD"},
      {"old format", shipped("examples/old-message.txt"), "1\n2\nn\n", {2}, {}, nullptr},
      {"a datastring file",
       banner() + "Your new Polldeck datastring:\n\n... PD002:BA\n\n",
       "2\n1\nn\n",
       {1, 1},
       {1, 0},
       "... PD002:BB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    work.dir.write("edit.txt", c.message);
    runBinary(work.dir.path(), {"EDIT", "questionnaires/", "edit.txt"}, c.replies);
    Found found = findForEdit(shelf, c.message);
    EXPECT_EQ("found", found.result.kind);
    if (!c.found.empty()) {
      EXPECT_EQ(c.found, found.choices);
    }
    // The core edits the message as it was, not what the program saved, so each side starts from
    // the same text.
    Edited edited = editMessage(shelf, c.message, c.choices);
    EXPECT_EQ("edited", edited.result.kind);
    if (c.datastring) {
      EXPECT_EQ(c.datastring, edited.datastring);
    }
    // The page saves the very bytes the program saves: a message with only
    // its answers changed where they stand, a datastring file written anew.
    std::string native = work.dir.read("edit.txt");
    // The datastring the core reports must be the one that a fresh search finds in the program's
    // file.
    EXPECT_EQ(edited.datastring, findForEdit(shelf, native).result.text);
    EXPECT_EQ(native, edited.file);
    // For a datastring file the text shown and the file saved are the same. For other messages
    // they differ: the text is a new datastring file, while the file is the message with its
    // answers changed. At position 0, compare takes a message shorter than the banner without
    // throwing.
    if (c.message.compare(0, banner().size(), banner()) == 0) {
      EXPECT_EQ(native, fileOf(edited.result));
    }
  }
}

// Each message fails for its own reason: the first has no datastring, the second names a
// questionnaire that isn't there. editMessage must fail with the same kind as findForEdit, even
// when it is handed choices.
TEST(WebProgram, EditsFailuresAreTheConsolesTexts) {
  WorkingFolder work;
  Shelf shelf = shelfWithAgeSmoke();
  for (const char* message : {"nothing\n", "... PD009:AB\n"}) {
    work.dir.write("edit.txt", message);
    RunResult native = runBinary(work.dir.path(), {"EDIT", "questionnaires/", "edit.txt"});
    Found found = findForEdit(shelf, message);
    EXPECT_EQ(1, native.status);
    EXPECT_FALSE(found.result.file);
    EXPECT_EQ(native.err, found.result.text);
    EXPECT_EQ(found.result.kind, editMessage(shelf, message, {0}).result.kind);
  }
}

TEST(WebProgram, PollGivesTheProgramsResults) {
  WorkingFolder work;
  Shelf shelf = shelfWithAgeSmoke();
  // Between them the messages hold a repeated string, a questionnaire that isn't there, a
  // registered string and one that is too short.
  const std::string messages[] = {
      shipped("examples/echo-area.txt"),
      "... PD002:BA\n... PD002:AB\n... PD002:BA\n... PD007:AA\n",
      "... PD002:B0REG\n... PD001:CA\n",
  };
  for (const char* style : {"NOANSI", "MAIL", "ANSI", "HTML", "CSV"}) {
    SCOPED_TRACE(style);
    std::vector<std::string> args{"POLL", "questionnaires/", "results.txt", style};
    // The count and the arguments are both started again for each style, and filled in the same
    // order in one loop, so the program and the core see the same messages in the same sequence.
    ShelfPoll poll = startPoll(shelf);
    for (std::size_t i = 0; i < std::size(messages); ++i) {
      std::string name = "m" + std::to_string(i) + ".txt";
      work.dir.write(name, messages[i]);
      args.push_back(name);
      pollMessage(poll, messages[i]);
    }
    runBinary(work.dir.path(), args);
    ModeResult page = pollReport(poll, pollStyleFor(style));
    EXPECT_EQ("results", page.kind);
    EXPECT_EQ(work.dir.read("results.txt"), fileOf(page));
  }
  // A count that met no datastring reports "notfound" and not empty results.
  ShelfPoll none = startPoll(shelf);
  pollMessage(none, "no strings\n");
  EXPECT_EQ("notfound", pollReport(none, ReportStyle::kPlain).kind);
  addToShelf(shelf, "PD003.cfg", "/003-002/0006@\nbroken\n", false);
  // The count is started after the malformed file went on the shelf, because it works with the
  // questionnaires there at its start. The sound vote for 002 doesn't save the report: one vote
  // for 003 makes all of it malformed.
  ShelfPoll broken = startPoll(shelf);
  pollMessage(broken, "... PD002:BA\n... PD003:AB\n");
  EXPECT_EQ("malformed", pollReport(broken, ReportStyle::kPlain).kind);
}

TEST(WebInterface, JsonTextsAndFiles) {
  pd_reset_cfgs();
  // One question with two answers, whose text has a tag, quotes and an escape character. They must
  // come back escaped in the JSON texts but as plain bytes in the file.
  std::string hostile = "/002/001/0003@\r\n<b>\"x\"</b>\x1b\r\nYes\r\nNo\r\n@\r\n";
  EXPECT_STREQ("{\"added\":true,\"number\":\"002\",\"name\":\"PD002.cfg\",\"message\":\"\"}",
               pd_add_cfg("pd002.cfg", hostile.data(), hostile.size()));
  std::string list = pd_questionnaires();
  EXPECT_NE(std::string::npos,
            list.find("{\"name\":\"PD002.cfg\",\"number\":\"002\",\"builtin\":false,\"sound\":true,"
                      "\"message\":\"\",\"questions\":[{\"text\":\"<b>\\\"x\\\"</b>\\u001b\","
                      "\"answers\":[\"Yes\",\"No\"]}]}"))
      << list;
  std::string message = "... PD002:B\n";
  EXPECT_STREQ(
      "{\"kind\":\"profile\",\"text\":\"                           -+- Polldeck v1.20 -+-\\n\\n"
      "                   -+- Written by the Polldeck developers -+-\\n\\n"
      "> <b>\\\"x\\\"</b>\\u001b\\nNo\\n\\n\",\"file\":true}",
      pd_read(message.data(), message.size(), "mail"));
  // pd_file gives the report of the last call as a DOS file, with real control characters in place
  // of JSON escapes. Its length comes from pd_file_size.
  EXPECT_EQ(dos(banner() + "> <b>\"x\"</b>\x1b\nNo\n\n"), std::string(pd_file(), pd_file_size()));
  std::string broken = "/003-002/0006@\nbroken\n";
  // A malformed file still counts as added, and the message tells the user why it can't be used. A
  // file with a wrong name, further down, is not added and gets its name back as it was given.
  EXPECT_STREQ(
      "{\"added\":true,\"number\":\"003\",\"name\":\"PD003.cfg\",\"message\":\"Wrong CFG file!\"}",
      pd_add_cfg("PD003.cfg", broken.data(), broken.size()));
  EXPECT_STREQ(
      "{\"kind\":\"malformed\",\"text\":\"Wrong CFG file!\\n\",\"file\":false,"
      "\"datastring\":\"\",\"complete\":false}",
      pd_make("003", ""));
  // A call that makes no file also clears the one before it, so the page can't offer the earlier
  // report for saving.
  EXPECT_EQ(0u, pd_file_size());
  EXPECT_STREQ(
      "{\"added\":false,\"number\":\"\",\"name\":\"x.cfg\",\"message\":\"Not a "
      "questionnaire file name (PD<number>.cfg)\"}",
      pd_add_cfg("x.cfg", "", 0));
  pd_reset_cfgs();
  // The reset takes the user's files off the shelf.
  EXPECT_EQ(std::string::npos, std::string(pd_questionnaires()).find("PD002.cfg"));
}

TEST(WebInterface, PollCountsEveryMessageAdded) {
  pd_reset_cfgs();
  // Four datastrings, with BA in both messages. The quoted BA is counted as a datastring but adds
  // no writer, which gives 4 datastrings and 3 writers.
  const std::string messages[] = {"... PD002:BA\n... PD002:AB\n", "> ... PD002:BA\n... PD002:BB\n"};
  auto addAll = [&] {
    for (const std::string& m : messages) pd_poll_add(m.data(), m.size());
  };
  // The questionnaires are those at the start: one added later is missing
  // until the count starts again.
  pd_poll_start();
  EXPECT_EQ("{\"added\":true,\"number\":\"002\",\"name\":\"PD002.cfg\",\"message\":\"\"}",
            std::string(pd_add_cfg("PD002.cfg", kAgeSmoke.data(), kAgeSmoke.size())));
  // The votes name 002, which came onto the shelf after the count had started, so they are
  // reported as missing their questionnaire.
  addAll();
  std::string json = pd_poll_results("NOANSI");
  EXPECT_NE(std::string::npos,
            json.find("Questionnaire PD002: questionnaires/PD002.cfg is missing"))
      << json;

  pd_poll_start();
  addAll();
  // The same messages counted through the shelf's own functions, as the measure for the JSON and
  // the file.
  ShelfPoll native = startPoll(shelfWithAgeSmoke());
  for (const std::string& m : messages) pollMessage(native, m);
  // Style names are taken in any mix of cases. Asking for results doesn't use up the count, so one
  // count serves all three styles and the check after the loop.
  for (const char* style : {"NOANSI", "html", "Csv"}) {
    SCOPED_TRACE(style);
    ModeResult expected = pollReport(native, pollStyleFor(style));
    // Every datastring met, the repeated BA too; three writers.
    EXPECT_EQ("{\"kind\":\"results\",\"text\":" + jsonString(expected.text) +
                  ",\"file\":true,\"datastrings\":4,\"writers\":3}",
              pd_poll_results(style));
    EXPECT_EQ(fileOf(expected), std::string(pd_file(), pd_file_size()));
  }
  EXPECT_NE(std::string::npos, std::string(pd_poll_results("NOANSI")).find("PD002: 3 writers"));

  // Starting again forgets what was counted.
  pd_poll_start();
  // Found at 0 means that the JSON begins with this kind; the rest of it is not compared.
  EXPECT_EQ(0u, std::string(pd_poll_results("NOANSI")).find("{\"kind\":\"notfound\""));
  std::string none = "no strings\n";
  pd_poll_add(none.data(), none.size());
  // A null message with size 0 is accepted and adds nothing.
  pd_poll_add(nullptr, 0);
  EXPECT_EQ(0u, std::string(pd_poll_results("NOANSI")).find("{\"kind\":\"notfound\""));

  // A vote for a questionnaire whose header is malformed ends the count.
  std::string broken = "/003-002/0006@\nbroken\n";
  // Added before the count starts, since a questionnaire that comes later would be reported as
  // missing and not as malformed.
  pd_add_cfg("PD003.cfg", broken.data(), broken.size());
  pd_poll_start();
  std::string votes = "... PD003:AB\n";
  pd_poll_add(votes.data(), votes.size());
  // Sound votes given after the malformed one don't bring the count back.
  addAll();
  EXPECT_STREQ("{\"kind\":\"malformed\",\"text\":\"Wrong CFG file!\\n\",\"file\":false}",
               pd_poll_results("NOANSI"));
  EXPECT_EQ(0u, pd_file_size());
  pd_reset_cfgs();
}

// Mail is given part by part as the page's parser took it apart, each part
// followed by what it holds; the core says which contents and forwarded
// messages it wants, and takes nothing deeper than it reads.
TEST(WebInterface, MailIsGivenAsItsParserTookItApart) {
  pd_reset_cfgs();
  // The numbers the core gave to the parts the test asks about later. Contents are handed over by
  // these numbers, and -1 in their place means that a part was refused.
  struct Numbers {
    int plain, member, html, unreadable;
  };
  // The mail, with the messages of its digest once the core has them.
  auto give = [](bool with_messages) {
    Numbers n{};
    // Starting a mail drops the one before it, so the second round has to give all of its parts
    // again and not just the new ones.
    pd_mail_start();
    // From comes before the message it belongs to.
    pd_mail_from(0, "hanna@lantern.example");
    // A parent of -1 makes this the outermost message. Later messages name the part that holds
    // them instead.
    int top = pd_mail_message(-1, 1678694400);
    int body = pd_mail_part(top, "multipart/mixed", "", "", "");
    EXPECT_EQ(-1, pd_mail_part(top, "text/plain", "", "", "")) << "a message has one body";
    n.plain = pd_mail_part(body, "text/plain", "", "", "");
    EXPECT_EQ(-1, pd_mail_part(n.plain, "text/plain", "", "", "")) << "a text part holds none";
    // The disposition is recognised in either case: this text is an attachment, so its content is
    // not among those wanted below. The same goes for the attached message after it.
    pd_mail_part(body, "text/plain", "", "", "Attachment");
    int attached = pd_mail_part(body, "message/rfc822", "", "", "attachment");
    int digest = pd_mail_part(body, "multipart/digest", "", "", "");
    // Once a later part stands beside it, an earlier one takes nothing more. Parts must therefore
    // be given depth first, each followed at once by what it holds.
    EXPECT_EQ(-1, pd_mail_message(attached, NAN)) << "no longer open";
    n.member = pd_mail_part(digest, "message/rfc822", "", "", "");
    if (with_messages) {
      pd_mail_from(0, "tom@harbour.example");
      // A message takes the number of the part it fills, so what it holds is hung on that same
      // number.
      EXPECT_EQ(n.member, pd_mail_message(n.member, NAN));
      EXPECT_EQ(-1, pd_mail_message(n.member, NAN)) << "given once";
      n.html = pd_mail_part(n.member, "TEXT/HTML", "", "", "");
    }
    n.unreadable = pd_mail_part(digest, "message/rfc822", "", "", "");
    if (with_messages) {
      // This message is given without a body, which is how the page says that it could not read
      // it.
      EXPECT_EQ(n.unreadable, pd_mail_message(n.unreadable, NAN));
    }
    return n;
  };
  auto wanted = [](std::vector<int> contents, std::vector<int> messages) {
    auto list = [](const std::vector<int>& parts) {
      std::string text;
      for (int part : parts) text += (text.empty() ? "" : ",") + std::to_string(part);
      return "[" + text + "]";
    };
    return "{\"contents\":" + list(contents) + ",\"messages\":" + list(messages) + "}";
  };
  // In the first round the core has seen just the outer mail, so it asks for the digest's two
  // messages along with the plain text. The page parses those and gives the whole mail again.
  Numbers n = give(false);
  EXPECT_EQ(wanted({n.plain}, {n.member, n.unreadable}), pd_mail_wanted());
  // The message that could not be read is not wanted again: the page stops.
  n = give(true);
  EXPECT_EQ(wanted({n.plain, n.html}, {}), pd_mail_wanted());

  const std::string vote = "... PD001:CADADBDAACKCBBB0\n", rich = "<p>hi</p>";
  // The vote's last place holds '0', the registration mark, so it is still a complete profile.
  pd_mail_content(n.plain, vote.data(), vote.size());
  pd_mail_content(n.html, rich.data(), rich.size());
  std::string read = pd_read_mail("NOANSI");
  EXPECT_EQ(0u, read.find("{\"kind\":\"profile\"")) << read;
  // Hanna's message, Tom's in the digest, and Hanna's again after it.
  EXPECT_NE(std::string::npos, read.find(",\"messages\":3}")) << read;

  // Parts are taken one level deeper than a reader reads, and no further.
  pd_mail_start();
  int levels = 0;
  // The loop has no condition of its own and ends when a part is refused. The break skips the
  // increment, so levels counts just the parts that were taken.
  for (int in = pd_mail_message(-1, NAN);; ++levels) {
    in = pd_mail_part(in, "multipart/mixed", "", "", "");
    if (in < 0) break;
  }
  EXPECT_EQ(kDeepestPart + 2, levels);
}

// The page gives From's entries as its parser took the field apart, and the
// core chooses the writer among them, each message from its own.
TEST(WebMail, TheWriterIsChosenFromTheEntriesGiven) {
  using E = FromEntry;
  // The first entry with an address gives the writer, whether it is a mailbox or a group's member.
  // A group itself has no address, so an empty one is passed over for the mailbox after it.
  const struct {
    const char* name;
    std::vector<std::pair<FromEntry, const char*>> from;
    const char* sender;
  } cases[] = {
      {"no From", {}, ""},
      {"a mailbox", {{E::kMailbox, "tom@harbour.example"}}, "tom@harbour.example"},
      {"a group's member first",
       {{E::kGroup, ""},
        {E::kMember, "hanna@lantern.example"},
        {E::kMailbox, "tom@harbour.example"}},
       "hanna@lantern.example"},
      {"an empty group",
       {{E::kGroup, ""}, {E::kMailbox, "tom@harbour.example"}},
       "tom@harbour.example"},
      {"a mailbox before a group",
       {{E::kMailbox, "tom@harbour.example"},
        {E::kGroup, ""},
        {E::kMember, "hanna@lantern.example"}},
       "tom@harbour.example"},
      {"a member before any group",
       {{E::kMember, "hanna@lantern.example"}},
       "hanna@lantern.example"},
  };
  for (const auto& c : cases) {
    PageMail mail;
    // The entries wait for the next message and are used up by it, so they have to be added first.
    for (const auto& [entry, address] : c.from) addMailFrom(mail, entry, address);
    // The fraction of a second is dropped, which leaves 1678694400.
    addMailMessage(mail, -1, 1678694400.5);
    // The second message is given no entries and NAN for its date; it must come out with no writer
    // and the date 0.
    addMailMessage(mail, -1, NAN);
    std::vector<ShownMessage> shown = shownMail(mail);
    ASSERT_EQ(2u, shown.size()) << c.name;
    EXPECT_EQ(c.sender, shown[0].sender) << c.name;
    EXPECT_EQ(1678694400, shown[0].date) << c.name;
    EXPECT_EQ("", shown[1].sender) << c.name << ": From is the next message's only";
    EXPECT_EQ(0, shown[1].date) << c.name;
  }

  // Through the page's interface: Hanna named by a group and Hanna on her own
  // are one writer, whose later vote counts.
  pd_reset_cfgs();
  pd_poll_start();
  // The two votes differ in the seventh answer, D and then C, so they can't be taken for one
  // repeated string.
  const std::string votes[] = {"... PD001:CADADBDAACKCBBBA\n", "... PD001:CADADBCAACKCBBBA\n"};
  for (int i = 0; i < 2; ++i) {
    // A new mail clears the parts of the last one but not the running count, which goes on from
    // mail to mail.
    pd_mail_start();
    if (i == 0) {
      // Entry 1 is a group, whose address may be null; 2 is a member of it and 0 a mailbox.
      pd_mail_from(1, nullptr);
      pd_mail_from(2, "hanna@lantern.example");
    } else {
      pd_mail_from(3, "tom@harbour.example");  // no entry of From
      // The address differs from the first mail's in capitals alone, and must still be taken as
      // the same writer.
      pd_mail_from(0, "Hanna@Lantern.example");
    }
    // The second vote is dated one second later.
    int message = pd_mail_message(-1, 1678694400 + i);
    int text = pd_mail_part(message, "text/plain", "", "", "");
    pd_mail_content(text, votes[i].data(), votes[i].size());
    EXPECT_EQ(1, pd_poll_add_mail());
  }
  std::string results = pd_poll_results("NOANSI");
  EXPECT_NE(std::string::npos, results.find("\"datastrings\":2,\"writers\":1}")) << results;
}

TEST(WebInterface, FindAndEditGiveTheirJsonAndTheFile) {
  pd_reset_cfgs();
  pd_add_cfg("PD002.cfg", kAgeSmoke.data(), kAgeSmoke.size());
  // The choices depend on each questionnaire's answers: with two to a question, the C in "AC"
  // names none and becomes -1, yet the string is still found and can be edited. "CA" gets 14 times
  // -1 for the rest of its 16 questions.
  const struct {
    std::string message;
    const char* json;
  } finds[] = {
      {"Hi\r\n... PD002:B0XY-12\r\n",
       "{\"kind\":\"found\",\"text\":\"... PD002:B0XY-12\",\"file\":false,"
       "\"datastring\":\"... PD002:B0XY-12\",\"number\":\"002\",\"name\":\"PD002.cfg\","
       "\"choices\":[1,-1]}"},
      {"... PD002:AC\n",
       "{\"kind\":\"found\",\"text\":\"... PD002:AC\",\"file\":false,"
       "\"datastring\":\"... PD002:AC\",\"number\":\"002\",\"name\":\"PD002.cfg\","
       "\"choices\":[0,-1]}"},
      {"... PD001:CA\n",
       "{\"kind\":\"found\",\"text\":\"... PD001:CA\",\"file\":false,"
       "\"datastring\":\"... PD001:CA\",\"number\":\"001\",\"name\":\"PD001.cfg\","
       "\"choices\":[2,0,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1]}"},
      {"nothing\n",
       "{\"kind\":\"notfound\",\"text\":\"No Polldeck datastring was found!\\n\",\"file\":false}"},
      {"... PD009:AB\n",
       "{\"kind\":\"missing\",\"text\":\"Can't open \\\"questionnaires/PD009.cfg\\\"...\\n"
       "Are you sure you've installed a cfg file for this PD-string?...\\n\\n\",\"file\":false}"},
  };
  for (const auto& c : finds) {
    EXPECT_STREQ(c.json, pd_find(c.message.data(), c.message.size())) << c.message;
    // Finding a datastring makes no file, even when it succeeds.
    EXPECT_EQ(0u, pd_file_size()) << c.message;
  }
  // A null message reads as an empty one, so it must give the same JSON as the row with "nothing".
  // The index ties this line to the order of the table.
  EXPECT_STREQ(finds[3].json, pd_find(nullptr, 0));

  std::string message = "Hi\r\n... PD002:B0XY-12\r\n";
  // The text shown is a new datastring file, without the "Hi" of the message. "0," is answer 0 and
  // then an empty place, so B becomes A and the registration keeps its '0'.
  std::string saved = banner() + "Your new Polldeck datastring:\n\n... PD002:A0XY-12\n\n";
  EXPECT_EQ("{\"kind\":\"edited\",\"text\":" + jsonString(saved) +
                ",\"file\":true,\"datastring\":\"... PD002:A0XY-12\"}",
            pd_edit(message.data(), message.size(), "0,"));
  // The file to save is the message with its answers changed, as EDIT keeps it.
  EXPECT_EQ("Hi\r\n... PD002:A0XY-12\r\n", std::string(pd_file(), pd_file_size()));
  // Choices that name no answer leave the string's answers as they are.
  EXPECT_NE(std::string::npos, std::string(pd_edit(message.data(), message.size(), "2,-1"))
                                   .find("\"datastring\":\"... PD002:B0XY-12\"}"));
  // Null choices are accepted too. With no datastring to edit the call fails, and the file of the
  // edit before it is gone.
  EXPECT_EQ(0u, std::string(pd_edit(nullptr, 0, nullptr)).find("{\"kind\":\"notfound\""));
  EXPECT_EQ(0u, pd_file_size());
  pd_reset_cfgs();
}

TEST(WebInterface, MakeAndTheShelfInJson) {
  pd_reset_cfgs();
  pd_add_cfg("PD002.cfg", kAgeSmoke.data(), kAgeSmoke.size());
  std::string made = pd_make("002", "1,0");
  EXPECT_NE(std::string::npos, made.find(",\"file\":true,\"datastring\":\"... PD002:BA\","
                                         "\"complete\":true}"))
      << made;
  // The interview stops at the first question without an answer it can take.
  for (const char* choices : {"1,2", "1,-1", "1,", "1,x"}) {
    // Each list fails at the second question in its own way: past the last answer, -1, an empty
    // place and a letter. All four leave "B".
    made = pd_make("002", choices);
    // A broken-off interview still gives a file to save; the complete flag is what tells it from a
    // finished one.
    EXPECT_NE(std::string::npos, made.find(",\"file\":true,\"datastring\":\"... PD002:B\","
                                           "\"complete\":false}"))
        << choices << made;
  }
  // A questionnaire whose header is malformed is listed, with no questions.
  std::string broken = "/003-002/0006@\nbroken\n";
  pd_add_cfg("PD003.cfg", broken.data(), broken.size());
  std::string list = pd_questionnaires();
  EXPECT_NE(std::string::npos,
            list.find("{\"name\":\"PD003.cfg\",\"number\":\"003\",\"builtin\":false,"
                      "\"sound\":false,\"message\":\"Wrong CFG file!\",\"questions\":[]}"))
      << list;
  // The user's files are listed beside the built-in ones, which the builtin flag tells apart.
  EXPECT_NE(std::string::npos, list.find("{\"name\":\"PD001.cfg\",\"number\":\"001\","
                                         "\"builtin\":true,\"sound\":true,\"message\":\"\","))
      << list;
  pd_reset_cfgs();
}
