// POLL: counting every writer's datastring across message files, and the
// results in each style.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "poll/escape.h"
#include "poll/results.h"
#include "support.h"

namespace {

// Runs POLL over small message files and compares its exit status, error text and results with
// text built here. The results tests go through poll() or runInProcess(), with questionnaires,
// messages and the output file in a ScratchDir, while the PollProgram tests start the binary to
// reach its standard streams and usage text. A datastring such as PD002:BA holds one letter per
// question, so BA is "20 or over" and "Yes". ageSmoke() and notCounted() turn hand-counted votes
// into the expected lines, which makes the numbers in each case the real claim under test. mail()
// builds mailbox messages for the tests that count by sender.
const std::string kAgeSmoke = ageSmokeQuestionnaire("002");
const char* const kPlainVotes =
    "Votes: in plain message files every distinct datastring counts once.\n";

// The results of one age-and-smoking questionnaire as NOANSI shows them.
std::string ageSmoke(int writers, int under20, int over20, int yes, int no, int registered = 0) {
  // Shares are taken of the writers, not of the votes cast. The bar has 20 marks at 100% and is
  // rounded to the nearest: 1 vote of 3 gives 33.3% and 6.67 + 0.5, so 7 marks, and 2 of 3 gives
  // 13. With no writers both stay 0, which avoids dividing by zero.
  auto line = [&](const char* text, int votes) {
    char buf[128];
    double percent = writers > 0 ? 100.0 * votes / writers : 0.0;
    int bar = writers > 0 ? static_cast<int>(votes * 20.0 / writers + 0.5) : 0;
    // The columns add up to 53: 3 blanks, 36 of text, a blank, 6 of votes, a blank, 5 of share and
    // the percent sign. A full bar adds 21, so a line ends by column 74 and still fits in 79 once
    // MAIL puts "> " in front.
    std::snprintf(buf, sizeof buf, "   %-36s %6d %5.1f%%", text, votes, percent);
    return std::string(buf) +
           (bar > 0 ? " " + std::string(static_cast<std::size_t>(bar), '#') : "") + "\n";
  };
  std::string text = "Questionnaire PD002: " + std::to_string(writers) +
                     (writers == 1 ? " writer\n\n" : " writers\n\n") + "1. What is your age?\n" +
                     line("Under 20", under20) + line("20 or over", over20) +
                     "\n2. Do you smoke?\n" + line("Yes", yes) + line("No", no);
  // The registration row belongs to the last question, whose answer those writers never gave, and
  // is left out when nobody registered.
  if (registered > 0) text += line("no answer (registration)", registered);
  return text + "\n";
}

// One row of the "Not counted" list, in the same text and votes columns as an answer's row but
// without a share. The heading above the list and the blank line after it are left to the caller.
std::string notCounted(const char* what, int count) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "   %-36s %6d\n", what, count);
  return buf;
}

// What one run left behind, copied out as strings so that it outlives the scratch folder.
struct Poll {
  int status;
  std::string results;  // the output file, CR LF undone
  std::string err;
};

// Runs POLL over the files (name, text) with questionnaires in q/.
Poll poll(const std::vector<std::pair<std::string, std::string>>& files,
          const std::string& style = "NOANSI",
          const std::vector<std::pair<std::string, std::string>>& questionnaires = {
              {"PD002.cfg", kAgeSmoke}}) {
  ScratchDir dir;
  // Questionnaires get a folder of their own, so a message file can't be taken for one. The
  // argument is passed as "q/" with its slash.
  std::filesystem::create_directory(dir.file("q"));
  for (const auto& [name, text] : questionnaires) dir.write("q/" + name, text);
  std::vector<std::string> args{"POLL", dir.file("q/"), dir.file("out.txt"), style};
  // The files go on the command line in the order given. That order matters to tests where the
  // message read later wins.
  for (const auto& [name, text] : files) {
    dir.write(name, text);
    args.push_back(dir.file(name));
  }
  RunResult r = runInProcess(args);
  // Where the run wrote no results file this reads as "<missing>", which the malformed
  // questionnaire test at the end compares with.
  std::string results = dir.read("out.txt");
  // Drops each CR, so expected texts can be written with plain LF. Tests that care about the line
  // ends read the file themselves and compare with dos().
  results.erase(std::remove(results.begin(), results.end(), '\r'), results.end());
  return {r.status, results, r.err};
}

}  // namespace

TEST(Poll, Tallies) {
  // The last number of the header is the count of text lines before the closing "@": one question
  // and two answers make 0003 here, and three answers make 0004 in the next. This questionnaire is
  // the one that strings of the form Polldeck1.00 are counted for, shown as PD100.
  const std::string old_cfg = "/100/001/0003@\r\nTabs or spaces?\r\nTabs\r\nSpaces\r\n@\r\n";
  const std::string pets_cfg = "/003/001/0004@\r\nPets?\r\nCats\r\nDogs\r\nNone\r\n@\r\n";
  // The expected numbers come from listing the strings that count. In the second case the first
  // string of each line gives BA, AB and BB: 3 writers, 1 under 20, 2 over, 1 yes, 2 no. In the
  // registration case a 0 stands where the last answer would be, so B0123 and A0 answer only the
  // first question. BC is tampered because the second question has no third answer.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string results;  // after the banner and the votes line
  } cases[] = {
      {"a string quoted in replies counts once",
       {{"a.txt", "Hi\r\n... PD002:BA\r\n"},
        {"b.txt", "> ... PD002:BA\r\nMe too.\r\n... PD002:AB\r\n"},
        {"c.txt", ">> ... PD002:BA\r\n> ... PD002:AB\r\n"}},
       ageSmoke(2, 1, 1, 1, 1)},
      {"every line's first datastring, not only the file's last",
       {{"a.txt", "... PD002:BA ... PD002:AA\n... PD002:AB\t... PD002:BB\n... PD002:BB"}},
       ageSmoke(3, 1, 2, 1, 2)},
      {"answers nobody chose show 0", {{"a.txt", "... PD002:BA\n"}}, ageSmoke(1, 0, 1, 1, 0)},
      {"registration tails answer no last question",
       {{"a.txt", "... PD002:B0123\n... PD002:A0\n... PD002:BB\n"}},
       ageSmoke(3, 1, 2, 0, 1, 2)},
      {"short, tampered and missing strings are not counted",
       {{"a.txt",
         "... PD002:B\n... PD002:BC\n... PD002:BA\n... PD002:\x81"
         "A\n... PD009:AA\n"}},
       ageSmoke(1, 0, 1, 1, 0) + "Not counted:\n" + notCounted("too short", 1) +
           notCounted("tampered", 2) +
           "\nQuestionnaire PD009: <q>PD009.cfg is missing\n\nNot counted:\n" +
           notCounted("questionnaire missing", 1) + "\n"},
      {"both formats, in the order of the numbers, 000 names nothing",
       {{"a.txt", "... Polldeck1.00:B\n... PD000:AA\n"}, {"b.txt", "... PD002:BA\n"}},
       ageSmoke(1, 0, 1, 1, 0) +
           "Questionnaire PD100: 1 writer\n\n1. Tabs or spaces?\n"
           "   Tabs                                      0   0.0%\n"
           "   Spaces                                    1 100.0% ####################\n\n"},
      {"three questionnaires at once",
       {{"a.txt", "... PD003:C\n... PD002:AA\n"}, {"b.txt", "... Polldeck1.00:A\n... PD003:A\n"}},
       ageSmoke(1, 1, 0, 1, 0) +
           "Questionnaire PD003: 2 writers\n\n1. Pets?\n"
           "   Cats                                      1  50.0% ##########\n"
           "   Dogs                                      0   0.0%\n"
           "   None                                      1  50.0% ##########\n\n"
           "Questionnaire PD100: 1 writer\n\n1. Tabs or spaces?\n"
           "   Tabs                                      1 100.0% ####################\n"
           "   Spaces                                    0   0.0%\n\n"},
  };
  // Each case gets the same three questionnaires, and sections appear only for those that a string
  // names. PD009 is left out on purpose, to be the missing one.
  for (Case& c : cases) {
    Poll p = poll(c.files, "NOANSI",
                  {{"PD002.cfg", kAgeSmoke}, {"PD100.cfg", old_cfg}, {"PD003.cfg", pets_cfg}});
    EXPECT_EQ(0, p.status) << c.name;
    EXPECT_EQ("", p.err) << c.name;
    // The missing file's name holds the scratch folder; compare without it.
    std::size_t q = p.results.find("PD009: ");
    // Cuts out what stands between "PD009: ", 7 characters long, and the file name, and puts "<q>"
    // there. Cases that don't name PD009 skip this.
    if (q != std::string::npos) {
      std::size_t end = p.results.find("PD009.cfg is missing");
      p.results.replace(q + 7, end - q - 7, "<q>");
    }
    EXPECT_EQ(banner() + kPlainVotes + "\n" + c.results, p.results) << c.name;
  }
}

// A run that fails leaves an older results file exactly as it was, and
// nothing beside it: the results replace it only once they are complete.
TEST(Poll, FailuresKeepTheOldResults) {
  // Exit status 1 goes with message files that give nothing or can't be opened, and 20 with a
  // questionnaire that is malformed. In the second case a vote has already been counted when the
  // run fails, so partial results would exist if they were written early.
  const std::string none = "No Polldeck datastring was found!\n";
  const std::string old_results = dos("Questionnaire PD002: 7 writers\n");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // "" for a folder
    std::string questionnaire;                               // q/PD002.cfg
    int status;
    std::string err;  // with @ for the scratch folder
  } cases[] = {
      {"no datastring in any file",
       {{"a.txt", "Hi\n"}, {"b.txt", "... PD0x1:AA\n"}},
       kAgeSmoke,
       1,
       none},
      {"a file that cannot be opened after one counted",
       {{"a.txt", "... PD002:BA\n"}, {"gone.txt", "<none>"}},
       kAgeSmoke,
       1,
       "Can't open \"@gone.txt\"...\n\n"},
      {"a malformed questionnaire",
       {{"a.txt", "... PD002:BA\n"}},
       "/002-002/0006@\n",
       20,
       "Wrong CFG file!\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("q"));
    dir.write("q/PD002.cfg", c.questionnaire);
    dir.write("out.txt", old_results);
    std::vector<std::string> args{"POLL", dir.file("q/"), dir.file("out.txt"), "CSV"};
    for (const auto& [name, text] : c.files) {
      if (text != "<none>") dir.write(name, text);
      args.push_back(dir.file(name));
    }
    // The names in the scratch folder before the run. Compared with those after it, they show up a
    // temporary file left beside the results, which a check of out.txt alone would miss.
    std::vector<std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(dir.root))
      before.push_back(entry.path().filename().string());
    RunResult r = runInProcess(args);
    std::string err = c.err;
    // Each search starts from the front again, so the loop ends only if the scratch path has no
    // "@" of its own. The path brings its trailing separator, so "@gone.txt" becomes a full file
    // name.
    for (std::size_t at = err.find('@'); at != std::string::npos; at = err.find('@'))
      err.replace(at, 1, dir.path());
    EXPECT_EQ(c.status, r.status) << c.name;
    EXPECT_EQ(err, r.err) << c.name;
    // Compared byte for byte, CR LF included, so even a rewrite with other line ends would fail.
    EXPECT_EQ(old_results, dir.read("out.txt")) << c.name;
    std::vector<std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator(dir.root))
      after.push_back(entry.path().filename().string());
    // A directory_iterator gives names in no fixed order, so both lists are sorted before they are
    // compared.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after) << c.name;
  }
}

// Results replace older, longer ones whole; on a file that is no regular
// file (here a terminal's stand-in, /dev/null) they are written to it.
TEST(Poll, ResultsReplaceTheOldFileWhole) {
  ScratchDir dir;
  dir.write("PD002.cfg", kAgeSmoke);
  dir.write("a.txt", "... PD002:BA\n");
  // The old file is far longer than the new results. Writing over it without cutting it short
  // would leave a tail of x behind, and the exact comparison below would fail.
  dir.write("out.txt", dos(banner()) + std::string(10000, 'x'));
  RunResult r =
      runInProcess({"POLL", dir.path(), dir.file("out.txt"), "NOANSI", dir.file("a.txt")});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(dos(banner() + kPlainVotes + "\n" + ageSmoke(1, 0, 1, 1, 0)), dir.read("out.txt"));
#ifndef _WIN32
  r = runInProcess({"POLL", dir.path(), "/dev/null", "NOANSI", dir.file("a.txt")});
  EXPECT_EQ(0, r.status) << r.err;
  // Replacing the output by renaming a finished file over it would turn the device into a regular
  // file. That it is still a character device shows it was written to in place.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
#endif
}

TEST(Poll, Styles) {
  std::vector<std::pair<std::string, std::string>> files{
      {"a.txt", "... PD002:BA\n... PD002:AB\n... PD002:B0\n"}};
  std::string plain = poll(files, "NOANSI").results;
  // Style words are matched without regard to case.
  EXPECT_EQ(plain, poll(files, "noAnsi").results);
  // MAIL: every line of the plain results quoted, within 79 columns.
  std::string mail = poll(files, "mail").results;
  std::string expected;
  // Relies on the plain results ending in a line feed, since a last line without one would set at
  // back to 0 and never finish. Blank lines become a bare ">" with no blank after it.
  for (std::size_t at = 0; at < plain.size();) {
    std::size_t end = plain.find('\n', at);
    expected += (end == at ? ">" : "> " + plain.substr(at, end - at)) + "\n";
    at = end + 1;
  }
  EXPECT_EQ(expected, mail);
  for (std::size_t at = 0, end; (end = mail.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_LE(end - at, 79u) << mail.substr(at, end - at);
  // ANSI: the questions in green, the rest as plain.
  std::string ansi = poll(files, "Ansi").results;
  EXPECT_NE(std::string::npos, ansi.find("\x1b[32m1. What is your age?\x1b[0m\n   Under 20"));
  // Green on takes 5 bytes and the reset 4, so each of the two questions adds 9. The exact size
  // also proves that nothing else on the page is coloured.
  EXPECT_EQ(plain.size() + 2 * 9, ansi.size());
  // Questions are numbered from 1 and answers from 0, and the registration row leaves the answer
  // number blank. Unlike the plain style, CSV gives the "too short" and "tampered" rows even at 0,
  // and it has neither banner nor votes line.
  EXPECT_EQ(
      "questionnaire,question,question_text,answer,answer_text,votes\n"
      "PD002,1,What is your age?,0,Under 20,1\n"
      "PD002,1,What is your age?,1,20 or over,2\n"
      "PD002,2,Do you smoke?,0,Yes,1\n"
      "PD002,2,Do you smoke?,1,No,1\n"
      "PD002,2,Do you smoke?,,no answer (registration),1\n"
      "PD002,,too short,,,0\n"
      "PD002,,tampered,,,0\n",
      poll(files, "csv").results);
}

TEST(Poll, LongTextsStayWithinTheLine) {
  // With 60 characters the answer is over the 36 allowed, so it is cut to 33 and "..." makes up
  // the rest. The question is over a line long and has to be wrapped.
  std::string long_answer(60, 'x');
  std::string cfg = "/002/001/0003@\nWhy do " + std::string(20, 'w') + " " +
                    "you write such long questions that go on and on past the end of the line?\n" +
                    long_answer + "\nNo\n@\n";
  std::string mail = poll({{"a.txt", "... PD002:A\n"}}, "MAIL", {{"PD002.cfg", cfg}}).results;
  for (std::size_t at = 0, end; (end = mail.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_LE(end - at, 79u) << mail.substr(at, end - at);
  EXPECT_NE(std::string::npos, mail.find(">    " + std::string(33, 'x') + "...      1 100.0%"));
  // The long word still fits on the first line, so the wrap must not come before it.
  EXPECT_NE(std::string::npos, mail.find("> 1. Why do wwwwwwwwwwwwwwwwwwww you write"));
}

TEST(Poll, Escaping) {
  // One text with its expected form in each style. Control characters become "?" in both, the
  // two-byte UTF-8 form of 0x9B as a single one, while a lone 0x81 stays because it may be a
  // letter of a DOS code page. Literals are split after a hex escape where the next character
  // would otherwise be read as part of it.
  struct Case {
    const char* text;
    const char* html;
    const char* csv;
  } cases[] = {
      {"plain", "plain", "plain"},
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;",
       "<script>alert('x')</script>"},
      {"Tom & \"Jerry\"", "Tom &amp; &quot;Jerry&quot;", "\"Tom & \"\"Jerry\"\"\""},
      {"one, two", "one, two", "\"one, two\""},
      {"bell\x07 esc\x1b[2J csi\xc2\x9b"
       "6n",
       "bell? esc?[2J csi?6n", "bell? esc?[2J csi?6n"},
      {"caf\xc3\xa9 \x81", "caf\xc3\xa9 \x81", "caf\xc3\xa9 \x81"},
      // What a spreadsheet would read as a formula gets a "'" in front.
      {"=1+1", "=1+1", "'=1+1"},
      {"+49 30", "+49 30", "'+49 30"},
      {"-", "-", "'-"},
      {"@SUM(A1)", "@SUM(A1)", "'@SUM(A1)"},
      {"=HYPERLINK(\"http://x.example\",\"x\")",
       "=HYPERLINK(&quot;http://x.example&quot;,&quot;x&quot;)",
       "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"x\"\")\""},
      {"\t=1+1", "?=1+1", "?=1+1"},
      {"\r=1+1", "?=1+1", "?=1+1"},
      {"1+1=2 - or @home", "1+1=2 - or @home", "1+1=2 - or @home"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.html, htmlEscaped(c.text)) << c.text;
    // CSV quotes a field only for a comma or a quote, and the "'" goes inside the quotes. Only the
    // first character decides about it: "1+1=2" stays as it is, and a leading tab has already
    // become "?", so "\t=1+1" needs none.
    EXPECT_EQ(c.csv, csvField(c.text)) << c.text;
  }
}

TEST(Poll, HtmlIsOnePageWithEveryTextEscaped) {
  // Markup in both a question and an answer, since each is written to a different place on the
  // page.
  std::string cfg =
      "/002/001/0003@\n<script>alert(1)</script> & \"you\"?\n<img src=x onerror=alert(2)>\nNo\n@\n";
  std::string html = poll({{"a.txt", "... PD002:A\n"}}, "HTML", {{"PD002.cfg", cfg}}).results;
  EXPECT_EQ(0u, html.find("<!DOCTYPE html>\n<html lang=\"en\">"));
  EXPECT_EQ(std::string::npos, html.find("<script"));
  EXPECT_EQ(std::string::npos, html.find("<img"));
  EXPECT_NE(std::string::npos,
            html.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;you&quot;?"));
  EXPECT_EQ(std::string::npos, html.find("href"));
  // Every element that is opened is closed again, in order.
  std::vector<std::string> open;
  // Elements that have no closing tag. A page that begins to use another such element, br for
  // instance, needs it added here, or the stack below will not come out even.
  const std::vector<std::string> empty{"meta", "!DOCTYPE"};
  // Taking each "<" for the start of a tag works because a "<" in a text is written as &lt;. The
  // name runs up to the first blank or ">", so attributes are left out of it.
  for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    std::size_t end = html.find_first_of(" >", at);
    std::string name = html.substr(at + 1, end - at - 1);
    if (name[0] == '/') {
      // An ASSERT, not an EXPECT: it leaves the test before back() and pop_back() are called on an
      // empty vector, which is undefined.
      ASSERT_FALSE(open.empty()) << name;
      EXPECT_EQ(open.back(), name.substr(1));
      open.pop_back();
    } else if (std::find(empty.begin(), empty.end(), name) == empty.end()) {
      open.push_back(name);
    }
  }
  // Whatever is left here was opened and never closed.
  EXPECT_TRUE(open.empty());
}

TEST(Poll, HtmlShowsADosQuestionnaireInUtf8) {
  // Bytes of a DOS code page that are not valid UTF-8: 0x84 and 0x94 are the umlauts, and the
  // three bytes of the first answer are box drawing characters.
  std::string cfg = "/002/001/0003@\nK\x84se oder Br\x94tchen?\n\xc9\xcd\xbb\nNein\n@\n";
  std::string html = poll({{"a.txt", "... PD002:A\n"}}, "HTML", {{"PD002.cfg", cfg}}).results;
  // The u8 prefix fixes the expected bytes as UTF-8 whatever character set the compiler uses. It
  // needs a standard before C++20, where such literals become char8_t and no longer fit
  // std::string::find.
  EXPECT_NE(std::string::npos, html.find(u8"1. Käse oder Brötchen?</caption>"));
  EXPECT_NE(std::string::npos, html.find(u8"<th scope=\"row\">╔═╗</th>"));
  // The text file styles keep the questionnaire's bytes.
  std::string plain = poll({{"a.txt", "... PD002:A\n"}}, "NOANSI", {{"PD002.cfg", cfg}}).results;
  EXPECT_NE(std::string::npos, plain.find("1. K\x84se oder Br\x94tchen?\n"));
}

// A message of a mailbox from sender, dated date, whose text is body.
std::string mail(const std::string& sender, const std::string& date, const std::string& body) {
  // The separator line has the same time in each message, so only the Date header can tell two
  // messages of one sender apart. An empty date leaves that header out.
  std::string head = "From " + sender + " Mon Mar 13 09:00:00 2023\nFrom: " + sender + "\n";
  if (!date.empty()) head += "Date: " + date + "\n";
  return head + "MIME-Version: 1.0\nContent-Type: text/plain\n\n" + body + "\n";
}

TEST(Poll, MailCountsOneVotePerSenderFromTheirLatestMessage) {
#ifndef POLLDECK_MAIL
  // GTEST_SKIP returns from the test, so without mail support nothing below it runs.
  GTEST_SKIP() << "built without mail";
#endif
  // Tom changed his answers: his later mail counts, though it comes first.
  std::string box =
      mail("tom@harbour.example", "Tue, 14 Mar 2023 10:00:00 +0100", "Later.\n... PD002:BB") +
      mail("hanna@lantern.example", "Mon, 13 Mar 2023 23:41:09 +0100",
           "> ... PD002:BB\nHanna\n... PD002:AA") +
      mail("Tom@Harbour.example", "Mon, 13 Mar 2023 09:00:00 +0100", "Earlier.\n... PD002:AB") +
      // Without a date the later one in the files counts.
      mail("ole@fjord.example", "", "... PD002:AA") +
      mail("ole@fjord.example", "", "... PD002:BA") +
      mail("ines@polder.example", "Mon, 13 Mar 2023 08:00:00 +0100", "No tagline today.") +
      mail("kim@north.example", "Mon, 13 Mar 2023 08:00:00 +0100", "... PD002:B");
  Poll p = poll({{"box.mbox", box}});
  EXPECT_EQ(0, p.status) << p.err;
  EXPECT_EQ(banner() + "Votes: in mail one per sender, from their latest message.\n\n" +
                ageSmoke(3, 1, 2, 2, 1) + "Not counted:\n" + notCounted("too short", 1) + "\n",
            p.results);
  // With a plain file beside it, both ways are named.
  p = poll({{"box.mbox", box}, {"echo.txt", "... PD002:AB\n"}});
  EXPECT_EQ(banner() + kPlainVotes +
                "Votes: in mail one per sender, from their latest message.\n\n" +
                ageSmoke(4, 2, 2, 2, 2) + "Not counted:\n" + notCounted("too short", 1) + "\n",
            p.results);
}

// A mailing list's digest: each of its messages counts for its own writer, and
// the list's own text after them for the list.
TEST(Poll, TheMessagesOfADigestCountForTheirWriters) {
#ifndef POLLDECK_MAIL
  GTEST_SKIP() << "built without mail";
#endif
  // Parts of a multipart/digest are messages by default, so the blank line in front ends the
  // part's own empty headers and the sender's headers start after it.
  auto inner = [](const std::string& sender, const std::string& date, const std::string& body) {
    return "\nFrom: " + sender + "\n" + (date.empty() ? "" : "Date: " + date + "\n") + "\n" + body +
           "\n";
  };
  // The votes are Tom's later BB, Hanna's BB, Ole's AB and the list's own AA: 4 writers, 2 under
  // 20, 2 over, 1 yes, 3 no. Tom and Hanna sent the same string and both count, since mail is
  // counted by sender and not by distinct string.
  std::string digest =
      "From list@polldeck.example Tue Mar 14 12:00:00 2023\nFrom: list@polldeck.example\n"
      "Date: Tue, 14 Mar 2023 12:00:00 +0100\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=m\n\n--m\n"
      "Content-Type: multipart/digest; boundary=d\n\n--d\n" +
      inner("tom@harbour.example", "Mon, 13 Mar 2023 09:00:00 +0100", "... PD002:AA") + "--d\n" +
      inner("hanna@lantern.example", "Mon, 13 Mar 2023 10:00:00 +0100", "... PD002:BB") + "--d\n" +
      inner("ole@fjord.example", "", "... PD002:AB") +
      "--d--\n\n--m\nContent-Type: text/plain\n\nThe list votes too.\n... PD002:AA\n--m--\n";
  // Tom wrote again later, straight to the list: that message gives his vote.
  std::string box =
      digest + mail("tom@harbour.example", "Wed, 15 Mar 2023 10:00:00 +0100", "... PD002:BB");
  Poll p = poll({{"box.mbox", box}});
  EXPECT_EQ(0, p.status) << p.err;
  EXPECT_EQ(banner() + "Votes: in mail one per sender, from their latest message.\n\n" +
                ageSmoke(4, 2, 2, 1, 3),
            p.results);
}

TEST(PollProgram, StandardInputAndOutputAndUsage) {
  ScratchDir dir;
  dir.write("PD002.cfg", kAgeSmoke);
  dir.write("a.txt", "... PD002:AB\n");
  // The first "-" is the output and the second a message file, read from the piped text. BA from
  // there and AB from a.txt make the 2 writers.
  RunResult r =
      runBinaryPiped(dir.root, {"poll", "./", "-", "NOANSI", "-", "a.txt"}, "... PD002:BA\n");
  EXPECT_EQ(0, r.status);
  // Compared without dos(), so standard output has plain LF where a results file has CR LF.
  EXPECT_EQ(banner() + kPlainVotes + "\n" + ageSmoke(2, 1, 1, 1, 1), r.out);
  EXPECT_EQ("", r.err);
  std::string usage_text =
      "-+- Polldeck v1.20 -+- Written by the Polldeck developers -+-\nWrong number of "
      "arguments...\nPolldeck POLL <CFGfile dir> <outputfile> <ANSI|NOANSI|MAIL|HTML|CSV> "
      "<message file>...\n\n";
  // Too few arguments in two ways: no style and no message file, then a style but still no message
  // file. Neither may create the output file.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"POLL", "./", "out.txt"}, {"POLL", "./", "out.txt", "CSV"}}) {
    r = runBinary(dir.root, args);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(usage_text, r.err);
    EXPECT_FALSE(dir.exists("out.txt"));
  }
}

// A misspelt style would give plain text where a page or a table was wanted,
// so POLL refuses every word but its five, in any case, before it reads or
// writes a thing.
TEST(PollProgram, RefusesAnUnknownStyle) {
  ScratchDir dir;
  dir.write("PD002.cfg", kAgeSmoke);
  dir.write("a.txt", "... PD002:AB\n");
  const std::string refused =
      "-+- Polldeck v1.20 -+- Written by the Polldeck developers -+-\n"
      "Wrong style! Only use \"ANSI\", \"NOANSI\", \"MAIL\", \"HTML\", or \"CSV\"..\n"
      "Polldeck POLL <CFGfile dir> <outputfile> <ANSI|NOANSI|MAIL|HTML|CSV> <message file>...\n\n";
  for (const char* style : {"HTLM", "plain", "", "CSV2", "NO ANSI"}) {
    // Written afresh for each style, so that one failure can't spoil the checks of the next.
    dir.write("old.txt", "earlier results");
    for (const char* out : {"new.txt", "old.txt", "-"}) {
      // The missing message file is there to prove the order: if files were opened before the
      // style was checked, the error would name it instead.
      RunResult r = runBinary(dir.root, {"POLL", "./", out, style, "a.txt", "missing.txt"});
      EXPECT_EQ(1, r.status) << style << " " << out;
      EXPECT_EQ(refused, r.err) << style << " " << out;
      EXPECT_EQ("", r.out) << style << " " << out;
    }
    EXPECT_FALSE(dir.exists("new.txt")) << style;
    EXPECT_EQ("earlier results", dir.read("old.txt")) << style;
  }
  // The counterpart of the refusals: each of the five words in mixed case gives results. Only the
  // questionnaire's name is looked for, since the layouts are compared elsewhere.
  for (const char* style : {"ansi", "NoAnsi", "Mail", "html", "cSv"}) {
    RunResult r = runBinary(dir.root, {"POLL", "./", "new.txt", style, "a.txt"});
    EXPECT_EQ(0, r.status) << style;
    EXPECT_EQ("", r.err) << style;
    EXPECT_NE(std::string::npos, dir.read("new.txt").find("PD002")) << style;
  }
}

namespace {

// The share is used twice, as the text of its cell and as the CSS width of the bar, so an answer
// without votes still has a bar, of width 0.0%.
std::string htmlRow(const std::string& text, int votes, const std::string& share) {
  return "<tr><th scope=\"row\">" + text + "</th><td class=\"num\">" + std::to_string(votes) +
         "</td><td class=\"num\">" + share + "</td><td class=\"bar\"><span style=\"width:" + share +
         "\"></span></td></tr>\n";
}

// Rows of the "Not counted" table have two cells, with no share and no bar.
std::string htmlNotCounted(const std::string& text, int count) {
  return "<tr><th scope=\"row\">" + text + "</th><td class=\"num\">" + std::to_string(count) +
         "</td></tr>\n";
}

}  // namespace

// One tally with something in every place of the page and of the CSV: one
// writer and several, a registration, each kind of string not counted, and a
// missing questionnaire.
TEST(Poll, HtmlAndCsvShowEveryCount) {
  const std::string pets_cfg = "/003/001/0004@\r\nPets?\r\nCats\r\nDogs\r\nNone\r\n@\r\n";
  ScratchDir dir;
  std::filesystem::create_directory(dir.file("q"));
  dir.write("q/PD002.cfg", kAgeSmoke);
  dir.write("q/PD003.cfg", pets_cfg);
  // BA, B0REG and AB are the 3 writers of PD002, B is too short, and BC and B with 0x81 are the 2
  // tampered ones. PD003 has a single writer for the singular heading, and the two PD009 strings
  // differ, so both count as missing their questionnaire.
  dir.write("a.txt",
            "... PD002:BA\n... PD002:B0REG\n... PD002:AB\n... PD002:B\n... PD002:BC\n"
            "... PD002:B\x81\n... PD003:C\n... PD009:AA\n... PD009:BB\n");
  // Both styles read the same message file and write the same output name, so the second run
  // replaces the first one's page.
  auto results = [&](const char* style) {
    RunResult r = runInProcess({"POLL", dir.file("q/"), dir.file("out"), style, dir.file("a.txt")});
    EXPECT_EQ(0, r.status) << style << r.err;
    std::string out = dir.read("out");
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    return out;
  };
  const std::string missing = dir.file("q/PD009.cfg");

  std::string html = results("HTML");
  const std::string h1 = "<h1>Polldeck poll results</h1>\n";
  // Has to stop the test, because the position is used for substr() below, and npos plus a length
  // would wrap round to a wrong place.
  ASSERT_NE(std::string::npos, html.find(h1));
  // Compares all that follows the heading, down to the closing tags. PD003 has no "Not counted"
  // table because it has nothing to list there.
  EXPECT_EQ(
      "<p>Votes: in plain message files every distinct datastring counts once.</p>\n"
      "<section>\n<h2>Questionnaire PD002: 3 writers</h2>\n"
      "<table>\n<caption>1. What is your age?</caption>\n" +
          htmlRow("Under 20", 1, "33.3%") + htmlRow("20 or over", 2, "66.7%") +
          "</table>\n<table>\n<caption>2. Do you smoke?</caption>\n" + htmlRow("Yes", 1, "33.3%") +
          htmlRow("No", 1, "33.3%") + htmlRow("no answer (registration)", 1, "33.3%") +
          "</table>\n<table class=\"notcounted\">\n<caption>Not counted</caption>\n" +
          htmlNotCounted("too short", 1) + htmlNotCounted("tampered", 2) +
          "</table>\n</section>\n"
          "<section>\n<h2>Questionnaire PD003: 1 writer</h2>\n"
          "<table>\n<caption>1. Pets?</caption>\n" +
          htmlRow("Cats", 0, "0.0%") + htmlRow("Dogs", 0, "0.0%") + htmlRow("None", 1, "100.0%") +
          "</table>\n</section>\n"
          "<section>\n<h2>Questionnaire PD009: " +
          missing +
          " is missing</h2>\n"
          "<table class=\"notcounted\">\n<caption>Not counted</caption>\n" +
          htmlNotCounted("questionnaire missing", 2) +
          "</table>\n</section>\n"
          "</body>\n</html>\n",
      html.substr(html.find(h1) + h1.size()));

  // PD003 gets its two "not counted" rows with 0, where the page leaves the table out. PD009 has
  // just one row, as its questions are unknown.
  EXPECT_EQ(
      "questionnaire,question,question_text,answer,answer_text,votes\n"
      "PD002,1,What is your age?,0,Under 20,1\n"
      "PD002,1,What is your age?,1,20 or over,2\n"
      "PD002,2,Do you smoke?,0,Yes,1\n"
      "PD002,2,Do you smoke?,1,No,1\n"
      "PD002,2,Do you smoke?,,no answer (registration),1\n"
      "PD002,,too short,,,1\n"
      "PD002,,tampered,,,2\n"
      "PD003,1,Pets?,0,Cats,0\n"
      "PD003,1,Pets?,1,Dogs,0\n"
      "PD003,1,Pets?,2,None,1\n"
      "PD003,,too short,,,0\n"
      "PD003,,tampered,,,0\n"
      "PD009,,questionnaire missing,,,2\n",
      results("CSV"));
}

// Mail addresses differ in case only where their writers typed them so: each
// of these pairs is one sender, whose message dated later gives the vote.
TEST(Poll, MailSendersAreTheSameWhateverTheirCase) {
#ifndef POLLDECK_MAIL
  GTEST_SKIP() << "built without mail";
#endif
  const char* const later = "Tue, 14 Mar 2023 10:00:00 +0100";
  const char* const earlier = "Mon, 13 Mar 2023 09:00:00 +0100";
  // The later message comes first in the box, so taking the one read last would give AA and fail,
  // and so would counting two senders. Names beginning with A and Z, and the whole alphabet, catch
  // a case conversion that misses either end of the range.
  const struct {
    const char* what;
    const char* first;   // votes BB, dated later
    const char* second;  // votes AA, dated earlier
  } cases[] = {
      {"capitals", "TOM@HARBOUR.EXAMPLE", "tom@harbour.example"},
      {"the first letter", "Anna@Aland.example", "anna@aland.example"},
      {"the last letter", "Zoe@Zuiderzee.example", "zoe@zuiderzee.example"},
      {"every letter", "ABCDEFGHIJKLMNOPQRSTUVWXYZ@x.example",
       "abcdefghijklmnopqrstuvwxyz@X.example"},
  };
  for (const auto& c : cases) {
    std::string box =
        mail(c.first, later, "... PD002:BB") + mail(c.second, earlier, "... PD002:AA");
    Poll p = poll({{"box.mbox", box}});
    EXPECT_EQ(0, p.status) << c.what << p.err;
    EXPECT_EQ(banner() + "Votes: in mail one per sender, from their latest message.\n\n" +
                  ageSmoke(1, 0, 1, 0, 1),
              p.results)
        << c.what;
  }
  // Two messages of one date: the one read later counts, as without a date.
  std::string box = mail("ole@fjord.example", earlier, "... PD002:AA") +
                    mail("ole@fjord.example", earlier, "... PD002:BA");
  EXPECT_EQ(banner() + "Votes: in mail one per sender, from their latest message.\n\n" +
                ageSmoke(1, 0, 1, 1, 0),
            poll({{"box.mbox", box}}).results);
}

// Question texts are wrapped at blanks within 75 columns, answer texts cut to
// 36; both are counted in characters in UTF-8 and in bytes in a DOS code page.
TEST(Poll, TextsAreWrappedAndCutAtTheirWidths) {
  // Repeats a string and not just a character, as the UTF-8 letter is two bytes long.
  auto times = [](int n, const std::string& s) {
    std::string text;
    for (int i = 0; i < n; ++i) text += s;
    return text;
  };
  const std::string a40 = times(40, "a");
  const std::string dos = "\x82";  // a DOS letter: one byte, one column
  const std::string utf8 = "\xc3\xa9";
  // The number and its blank take 3 of the 75 columns, which leaves 72, and later lines are
  // indented by 3. So 40 + 1 + 31 fits, and one letter more moves the second word down. A word
  // over 72 starts on a line of its own and is cut there, 80 letters into 72 and 8. The UTF-8 text
  // of 72 letters takes 143 bytes and still fits.
  const struct {
    std::string text;
    std::string shown;  // after "1. "
  } questions[] = {
      {a40 + " " + times(31, "b"), a40 + " " + times(31, "b") + "\n"},
      {a40 + " " + times(32, "b"), a40 + "\n   " + times(32, "b") + "\n"},
      {a40 + " " + times(73, "b") + " " + times(10, "c"),
       a40 + "\n   " + times(72, "b") + "\n   b " + times(10, "c") + "\n"},
      {times(80, "x"), "\n   " + times(72, "x") + "\n   " + times(8, "x") + "\n"},
      {times(40, dos) + " " + times(40, dos), times(40, dos) + "\n   " + times(40, dos) + "\n"},
      {times(80, dos), "\n   " + times(72, dos) + "\n   " + times(8, dos) + "\n"},
      {times(40, utf8) + " " + times(31, utf8), times(40, utf8) + " " + times(31, utf8) + "\n"},
      {times(80, utf8), "\n   " + times(72, utf8) + "\n   " + times(8, utf8) + "\n"},
  };
  for (const auto& q : questions) {
    std::string cfg = "/002/001/0003@\n" + q.text + "\nYes\nNo\n@\n";
    std::string text = poll({{"a.txt", "... PD002:A\n"}}, "NOANSI", {{"PD002.cfg", cfg}}).results;
    // Where the first word is too long for the number's line, the line is "1." without a blank
    // after it. The answer that follows shows that the question's text ends where expected.
    std::string expected = (q.shown[0] == '\n' ? "1." : "1. ") + q.shown + "   Yes";
    EXPECT_NE(std::string::npos, text.find("\n\n" + expected)) << q.text << "\n" << text;
  }

  // At 36 characters a text is shown whole, and at 37 it becomes 33 and "...". Shorter ones are
  // padded to 36, counted in the same way, so the votes stay in line.
  const struct {
    std::string text;
    std::string shown;
  } answers[] = {
      {times(36, "a"), times(36, "a")},          {times(37, "a"), times(33, "a") + "..."},
      {times(36, dos), times(36, dos)},          {times(37, dos), times(33, dos) + "..."},
      {times(36, utf8), times(36, utf8)},        {times(37, utf8), times(33, utf8) + "..."},
      {"short", "short" + std::string(31, ' ')},
  };
  char header[32];
  // The line count is the 7 answers in the table, the question, and the extra answer added below:
  // 9 in all. Deriving it from the array keeps the header right when a row is added.
  std::snprintf(header, sizeof header, "/002/001/%04zu@\nWhich?\n", std::size(answers) + 2);
  std::string cfg = header;
  for (const auto& a : answers) cfg += a.text + "\n";
  cfg += "the one voted for\n@\n";
  // H is the eighth answer, the extra one. The answers under test therefore have no votes and no
  // bar, and their lines can be compared up to the end. A new row in the table moves this letter
  // on by one.
  std::string text = poll({{"a.txt", "... PD002:H\n"}}, "NOANSI", {{"PD002.cfg", cfg}}).results;
  for (const auto& a : answers)
    EXPECT_NE(std::string::npos, text.find("\n   " + a.shown + "      0   0.0%\n"))
        << a.text << "\n"
        << text;
}

// Strings that all fail to count leave a questionnaire with no writers: its
// shares are 0.0%, not a division by nothing.
TEST(Poll, NoWritersWhereEveryStringFailed) {
  // BC is tampered and B too short, so the questionnaire is shown with two strings not counted and
  // no writer to take shares of.
  std::vector<std::pair<std::string, std::string>> files{{"a.txt", "... PD002:BC\n... PD002:B\n"}};
  EXPECT_EQ(banner() + kPlainVotes + "\n" + ageSmoke(0, 0, 0, 0, 0) + "Not counted:\n" +
                notCounted("too short", 1) + notCounted("tampered", 1) + "\n",
            poll(files).results);
  std::string html = poll(files, "HTML").results;
  EXPECT_NE(std::string::npos,
            html.find("<h2>Questionnaire PD002: 0 writers</h2>\n<table>\n<caption>1. What is your "
                      "age?</caption>\n<tr><th scope=\"row\">Under 20</th><td "
                      "class=\"num\">0</td><td class=\"num\">0.0%</td>"))
      << html;
}

// Standard input that cannot be read to its end (here a folder) stops the
// count; a Ctrl-Z ends a message's text, however much follows it.
TEST(Poll, FilesThatEndEarly) {
  ScratchDir dir;
  dir.write("PD002.cfg", kAgeSmoke);
  dir.write("a.txt", "... PD002:BA\n");
  std::filesystem::create_directory(dir.file("folder"));
#ifndef _WIN32
  // Opening a folder for reading succeeds, but reading from it fails, which gives an error in the
  // middle of the input instead of an ordinary end.
  int folder = ::open(dir.file("folder").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  // POLL runs inside the test process here, so its standard input is the test's own. The copy is
  // put back right after the run, before any check can leave the test.
  int saved = ::dup(STDIN_FILENO);
  ::dup2(folder, STDIN_FILENO);
  ::close(folder);
  RunResult r =
      runInProcess({"POLL", dir.path(), dir.file("out.txt"), "NOANSI", dir.file("a.txt"), "-"});
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  // The failed read leaves the error flag set on stdin, and restoring the descriptor does not
  // reset it. Later tests in this process would otherwise start with it.
  std::clearerr(stdin);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("Can't open \"-\"...\n\n", r.err);
  // The string of a.txt was read before the failure, yet no results may come of it.
  EXPECT_EQ(std::string::npos, dir.read("out.txt").find("Questionnaire"));
#endif

  // The AB after the Ctrl-Z and 5 MiB of filler must not count, so BA stays the only writer.
  std::string ended = "... PD002:BA\n\x1a" + std::string(5 << 20, 'x') + "\n... PD002:AB\n";
  EXPECT_EQ(banner() + kPlainVotes + "\n" + ageSmoke(1, 0, 1, 1, 0),
            poll({{"ended.txt", ended}}).results);
}

// The questionnaire folder as typed, in the page's text: escaped like the rest.
TEST(Poll, HtmlEscapesTheMissingQuestionnairesPath) {
  ScratchDir dir;
  // A folder name with the characters that HTML must escape. It reaches the page only through the
  // message about the missing questionnaire.
  std::filesystem::create_directory(dir.file("q&<a>"));
  dir.write("a.txt", "... PD009:AB\n");
  RunResult r =
      runInProcess({"POLL", dir.file("q&<a>/"), dir.file("out.html"), "HTML", dir.file("a.txt")});
  EXPECT_EQ(0, r.status) << r.err;
  std::string html = dir.read("out.html");
  EXPECT_NE(std::string::npos, html.find("q&amp;&lt;a&gt;/PD009.cfg is missing</h2>")) << html;
  EXPECT_EQ(std::string::npos, html.find("<a>"));
}

// Which of one sender's messages counts where a date is unknown, and mail
// without a sender, whose strings count as a plain file's do.
TEST(Poll, MailWithoutADateOrASender) {
#ifndef POLLDECK_MAIL
  GTEST_SKIP() << "built without mail";
#endif
  const std::string mail_votes = "Votes: in mail one per sender, from their latest message.\n";
  // Has a separator line but no From header. If "someone" in the separator were taken for the
  // sender, these messages would be one writer with one vote.
  auto anonymous = [](const std::string& body) {
    return "From someone Mon Mar 13 10:00:00 2023\nSubject: no sender\nMIME-Version: 1.0\n\n" +
           body + "\n";
  };
  // A message without a date wins when read after a dated one, and loses to a dated one read after
  // it. The date one hour before 1970 is a negative time, which must not be taken for an unknown
  // or older one. In the last case AA counts once however often it is sent, so AA, AB and Ole's BA
  // make 3 writers.
  const struct {
    const char* what;
    std::string box;
    std::string results;  // after the banner
  } cases[] = {
      {"a dated message, then one without a date",
       mail("ole@fjord.example", "Tue, 14 Mar 2023 10:00:00 +0100", "... PD002:AA") +
           mail("ole@fjord.example", "", "... PD002:BA"),
       mail_votes + "\n" + ageSmoke(1, 0, 1, 1, 0)},
      {"one without a date, then one dated before 1970",
       mail("ole@fjord.example", "", "... PD002:AA") +
           mail("ole@fjord.example", "Wed, 31 Dec 1969 23:00:00 +0000", "... PD002:BA"),
       mail_votes + "\n" + ageSmoke(1, 0, 1, 1, 0)},
      {"messages without a sender",
       anonymous("... PD002:AA") + anonymous("> ... PD002:AA\n... PD002:AA") +
           anonymous("... PD002:AB") + mail("ole@fjord.example", "", "... PD002:BA"),
       kPlainVotes + mail_votes + "\n" + ageSmoke(3, 2, 1, 2, 1)},
  };
  for (const auto& c : cases) {
    Poll p = poll({{"box.mbox", c.box}});
    EXPECT_EQ(0, p.status) << c.what << p.err;
    EXPECT_EQ(banner() + c.results, p.results) << c.what;
  }
  // HTML names only the way the votes were counted.
  std::string html =
      poll({{"box.mbox", mail("ole@fjord.example", "", "... PD002:BA")}}, "HTML").results;
  EXPECT_NE(std::string::npos, html.find("<p>Votes: in mail one per sender"));
  EXPECT_EQ(std::string::npos, html.find("<p>Votes: in plain"));
  // A sender's vote for a questionnaire whose header is malformed ends POLL.
  Poll p = poll({{"box.mbox", mail("ole@fjord.example", "", "... PD004:BA")}}, "NOANSI",
                {{"PD002.cfg", kAgeSmoke}, {"PD004.cfg", "/004-002/0006@\n"}});
  EXPECT_EQ(20, p.status);
  EXPECT_EQ("Wrong CFG file!\n", p.err);
  EXPECT_EQ("<missing>", p.results);
}
