// polldeck-check: every kind of broken questionnaire with the exact report
// lines, the exit status, and the command line.
#include "checker/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support.h"

namespace {

// A sound questionnaire, LF newlines; most cases plant one fault in it.
const char* const kSound =
    "/001/002/0006@\n"     // 1
    "What is your age?\n"  // 2
    "Under 20\n"           // 3
    "20 or over\n"         // 4
    "@\n"                  // 5
    "Do you smoke?\n"      // 6
    "Yes\n"                // 7
    "No\n"                 // 8
    "@\n";                 // 9

// kSound with the first from replaced by to.
std::string planted(const std::string& from, const std::string& to) {
  std::string text = kSound;
  std::size_t at = text.find(from);
  // A pattern that is not in kSound fails the test without stopping it. The guard on the next line
  // is still needed, because replace() throws when it is given npos as the position.
  EXPECT_NE(std::string::npos, at) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// One question with count answers.
std::string withAnswers(int count) {
  // The line count covers the answers and the closing "@", but not the question's text. Adding
  // 10000 and cutting the first digit pads it to four: 63 answers give 10064, hence "0064". This
  // holds up to 9998 answers.
  std::string text = "/001/001/" + std::to_string(10000 + count + 1).substr(1) + "@\nPick one\n";
  for (int n = 1; n <= count; ++n) text += "Answer " + std::to_string(n) + "\n";
  return text + "@\n";
}

// Compared byte for byte, both as the tail of the error output after a usage error and as the
// whole standard output of --help, so a change of wording in the program must be made here too.
const char* const kUsage =
    "Usage: polldeck-check [--quiet] <CFGfile>...\n"
    "Checks Polldeck questionnaires and reports each problem as file:line: problem.\n"
    "Exit status: 0 clean (notes allowed), 1 problems found, 2 usage error or unreadable file.\n"
    "--quiet prints nothing about the files, only sets the exit status.\n";

// Cases are filled in by position. A case that needs its own file name must therefore spell out
// the status as well, even when it is the usual 1.
struct Case {
  const char* what;
  std::string bytes;                // written as they are
  std::vector<std::string> report;  // without the "<file>:" in front
  // 1 suits the cases that plant a problem. Sound files and files that earn only a note must say
  // 0.
  int status = 1;
  // Agrees with the number 001 in kSound's header. A case that changes the number to another
  // usable one, such as 100, needs the matching name, or a finding about the file name joins the
  // report.
  std::string name = "PD001.cfg";
};

// Runs the cases one after another in one scratch folder, where cases of the same name reuse the
// same file. The whole output is compared, so an additional finding, a missing one or a different
// order fails just as a wrong text does. The checks are EXPECTs, so one failing case does not hide
// the later ones.
void expectReports(const std::vector<Case>& cases) {
  ScratchDir dir;
  for (const Case& c : cases) {
    dir.write(c.name, c.bytes);
    std::string expected;
    // Each entry starts with its line number, so "6: question 2 ..." becomes
    // "<folder>/PD001.cfg:6: question 2 ...". An empty report leaves expected empty, which demands
    // a silent run.
    for (const std::string& line : c.report) expected += dir.file(c.name) + ":" + line + "\n";
    RunResult r = runCheckInProcess({dir.file(c.name)});
    EXPECT_EQ(expected, r.out) << c.what;
    EXPECT_EQ(c.status, r.status) << c.what;
    // Findings belong on standard output. The error output stays empty even when the status is 1.
    EXPECT_EQ("", r.err) << c.what;
  }
}

}  // namespace

// Variations in line ends, end of file and layout that must yield neither a problem nor a note. "@
// Do you smoke?" keeps the count at 0006, because the marker line counts once whether or not the
// question shares it.
TEST(Check, SoundQuestionnairesAreClean) {
  std::string crcrlf;
  // Doubles the CR of each line end. The std::string in the last branch gives both branches of the
  // conditional a common type.
  for (char c : std::string(kSound)) crcrlf += c == '\n' ? "\r\r\n" : std::string(1, c);
  expectReports({
      {"CR LF", dos(kSound), {}, 0},
      {"LF only throughout", kSound, {}, 0},
      {"no newline after the last @", dos(kSound).substr(0, dos(kSound).size() - 2), {}, 0},
      {"question on its marker line",
       dos(planted("@\nDo you smoke?\n", "@ Do you smoke?\n")),
       {},
       0},
      {"blank lines after the end", dos(std::string(kSound) + "\n\n"), {}, 0},
      {"Ctrl-Z at the end", dos(kSound) + "\x1a", {}, 0},
      {"Ctrl-Z and a line end at the end", dos(kSound) + "\x1a\r\n\x1a", {}, 0},
      {"63 answers", dos(withAnswers(63)), {}, 0},
      {"CR CR LF line ends", crcrlf, {}, 0},
      {"no questions", dos("/001/000/0000@\n"), {}, 0},
      {"the number 100", dos(planted("/001/", "/100/")), {}, 0, "PD100.cfg"},
      // A CR with no text after it joins nothing.
      {"CR at the very end", dos(kSound).substr(0, dos(kSound).size() - 1), {}, 0},
      {"CR just before a Ctrl-Z", dos(kSound).substr(0, dos(kSound).size() - 1) + "\x1a", {}, 0},
  });
}

// Columns are counted from 1, so the slashes sit in columns 1, 5 and 9. A count that is not digits
// gets its own finding and no comparison with the body. A header under 13 characters, such as the
// 8 of "/001/002", is the sole finding. In the case without "@" in the header, 0007 is right: four
// answers and three lines starting with "@".
TEST(Check, HeaderLayout) {
  expectReports({
      {"empty file",
       "",
       {"1: the file is empty; a questionnaire starts with a header such as \"/001/002/0006@\""}},
      {"short header",
       dos("/001/002\nWhat?\n"),
       {"1: the header \"/001/002\" is too short: it needs 13 characters, such as "
        "\"/001/002/0006\", before the first question's \"@\""}},
      {"column 5",
       dos(planted("/001/", "/001-")),
       {"1: column 5 of the header must be \"/\", not \"-\""}},
      {"column 9",
       dos(planted("/002/", "/002-")),
       {"1: column 9 of the header must be \"/\", not \"-\""}},
      {"question count not digits",
       dos(planted("/002/", "/0x2/")),
       {"1: the question count in columns 6-8 must be three digits, not \"0x2\""}},
      {"line count not digits",
       dos(planted("/0006@", "/00 6@")),
       {"1: the answer line count in columns 10-13 must be four digits, not \"00 6\""}},
      {"both slashes and a tab",
       dos(planted("/001/002/", "/001\t002.")),
       {"1: column 5 of the header must be \"/\", not \"\\x09\"",
        "1: column 9 of the header must be \"/\", not \".\""}},
      {"number not digits",
       dos(planted("/001/", "/0a1/")),
       {"1: the questionnaire number in columns 2-4 must be three digits, not \"0a1\": READ "
        "finds no datastring made with it"}},
      {"number 000",
       dos(planted("/001/", "/000/")),
       {"1: the questionnaire number 000 cannot be used: READ takes \"... PD000\" for no "
        "datastring"},
       1,
       "PD000.cfg"},
      {"no @ in the header",
       dos("/001/002/0007\n@ What is your age?\nUnder 20\n20 or over\n@ Do you smoke?\nYes\nNo\n@"
           "\n"),
       {"1: the header line has no \"@\" after its counts to open the first question",
        "2: question 1 (\"What is your age?\") has no answers; MAKE would ask it forever",
        "6: from this line on, the text belongs to no question: Polldeck never shows it"}},
  });
}

// The two counts are compared independently, the question count first. In kSound the body gives 2
// questions and 2 + 1 + 2 + 1 = 6 lines, so "/003/0010" earns two findings, while each of the
// other cases earns one.
TEST(Check, CountsAgainstTheBody) {
  expectReports({
      {"too few questions",
       dos(planted("/002/", "/001/")),
       {"1: the question count is 001, but the body holds 2 questions: columns 6-8 should read "
        "002"}},
      {"too many questions",
       dos(planted("/002/", "/004/")),
       {"1: the question count is 004, but the body holds 2 questions: columns 6-8 should read "
        "002"}},
      {"too few lines",
       dos(planted("/0006", "/0005")),
       {"1: the answer line count is 0005, but the body holds 6 answer and \"@\" lines: columns "
        "10-13 should read 0006"}},
      {"too many lines and questions",
       dos(planted("/002/0006", "/003/0010")),
       {"1: the question count is 003, but the body holds 2 questions: columns 6-8 should read "
        "002",
        "1: the answer line count is 0010, but the body holds 6 answer and \"@\" lines: columns "
        "10-13 should read 0006"}},
  });
}

// An "@" ends the text before it and swallows the character after it: "smoke@home?" loses the "h"
// and leaves "ome?". Later questions move up in number, so "Do you smoke?" becomes question 3 when
// the header line holds an additional "@". The expected reports name the stray "@" and hold no
// finding about the question count, although the header still says 002.
TEST(Check, AtSignsWhereTheyDoHarm) {
  expectReports({
      {"@ inside a question",
       dos(planted("Do you smoke?", "Do you smoke@home?")),
       {"6: the '@' in \"Do you smoke@home?\" starts a question: Polldeck reads \"Do you "
        "smoke@\", and \"ome?\" becomes question 3",
        "6: question 3 (\"ome?\") has no answers; MAKE would ask it forever"}},
      {"@ inside an answer",
       dos(planted("Yes", "Yes, mail me@home")),
       {"7: the '@' in \"Yes, mail me@home\" starts a question: Polldeck reads \"Yes, mail "
        "me@\", and \"ome\" becomes question 3",
        "7: question 3 (\"ome\") has no answers; MAKE would ask it forever"}},
      {"@ in the header's first column",
       dos(planted("/001/", "@001/")),
       {"1: the '@' in \"@001/002/0006@\" starts a question: Polldeck reads \"@\", and "
        "\"01/002/0006@\" becomes question 1",
        "6: question 3 (\"Do you smoke?\") has no answers; MAKE would ask it forever"}},
      {"a second @ in the header line",
       dos(planted("/0006@\nWhat is your age?", "/0006@ What is your age@now?")),
       {"1: the '@' in \"/001/002/0006@ What is your age@now?\" starts a question: Polldeck "
        "reads \"What is your age@\", and \"ow?\" becomes question 2",
        "5: question 3 (\"Do you smoke?\") has no answers; MAKE would ask it forever"}},
      {"a character right after the @",
       dos(planted("@\nDo you smoke?", "@Do you smoke?")),
       {"5: the \"D\" right after the \"@\" is dropped, so question 2 reads \"o you smoke?\""}},
      {"two @ lines in a row",
       dos(std::string(kSound) + "@\n"),
       {"10: this \"@\" comes right after another \"@\" and is read as text, not as a marker: "
        "question 3 reads \"@\"",
        "10: question 3 (\"@\") has no answers; MAKE would ask it forever"}},
  });
}

// The counts in these texts are kept right wherever a count is not the point, so that the planted
// fault stands alone. An empty line after an "@" becomes the question, which turns "Do you smoke?"
// into an answer and raises the line count from 6 to 7.
TEST(Check, QuestionsAndAnswerGroups) {
  // Quoted texts are cut after 60 characters.
  const std::string kAgeThen = "/001/002/0004@\nWhat is your age?\nUnder 20\n20 or over\n@\n";
  // Exactly 60 characters long, the longest text quoted whole. With the "!" added it has 61, and
  // the quote becomes these 60 followed by "...". Rewording it must keep the length.
  const std::string kSixty = "Which of these sixty characters does the checker quote back?";
  // A missing final "@" is counted as if it were there: 5 lines present plus 1 missing agree with
  // 0006, but not with 0005. Cutting 5 bytes from the CR LF text removes "\r\n@\r\n", so that file
  // ends right after "No". The size of dos(kSound) serves for the planted text too, because
  // "/0005" is as long as "/0006".
  expectReports({
      {"no answers",
       dos("/001/002/0004@\nWhat is your age?\nUnder 20\n20 or over\n@\nDo you smoke?\n@\n"),
       {"6: question 2 (\"Do you smoke?\") has no answers; MAKE would ask it forever"}},
      {"lines but no questions",
       dos("/001/000/0001\nForgotten answer\n"),
       {"2: from this line on, the text belongs to no question: Polldeck never shows it"}},
      {"64 answers",
       dos(withAnswers(64)),
       {"2: question 1 (\"Pick one\") has 64 answers, but only 63 can be read back: READ takes "
        "answer 64 or later for tampering"}},
      {"no final @, counted",
       dos(std::string(kSound).substr(0, std::string(kSound).size() - 2)),
       {"8: the last question's answers are not closed by a line holding only \"@\""}},
      {"no final @ and no newline, not counted",
       dos(planted("/0006", "/0005")).substr(0, dos(kSound).size() - 5),
       {"1: the answer line count is 0005, but with the missing final \"@\" the body holds 6 "
        "answer and \"@\" lines: columns 10-13 should read 0006",
        "8: the last question's answers are not closed by a line holding only \"@\""}},
      {"empty line after an @",
       dos(planted("@\nDo", "@\n\nDo")),
       {"1: the answer line count is 0006, but the body holds 7 answer and \"@\" lines: columns "
        "10-13 should read 0007",
        "6: question 2 has an empty text: an empty line right after an \"@\" is taken for the "
        "question"}},
      {"question text of 60 characters, quoted whole",
       dos(kAgeThen + kSixty + "\n@\n"),
       {"6: question 2 (\"" + kSixty + "\") has no answers; MAKE would ask it forever"}},
      {"question text of 61 characters, cut after 60",
       dos(kAgeThen + kSixty + "!\n@\n"),
       {"6: question 2 (\"" + kSixty + "...\") has no answers; MAKE would ask it forever"}},
      {"empty answer line",
       dos(planted("Yes\n", "Yes\n\n")),
       {"1: the answer line count is 0006, but the body holds 7 answer and \"@\" lines: columns "
        "10-13 should read 0007",
        "8: answer 2 of question 2 is empty"}},
  });
}

TEST(Check, FileNames) {
  const std::string sound = dos(kSound);
  // The suggested name comes from the header's number. With "12x" there is no usable number, so
  // that case spells out a message that ends before the suggestion.
  const std::string not_of_the_form =
      " is not of the form PD<three digits>.cfg that READ looks for: this one should be PD001.cfg";
  expectReports({
      {"lower case", sound, {"1: the file name \"pd001.cfg\"" + not_of_the_form}, 1, "pd001.cfg"},
      {"short number", sound, {"1: the file name \"PD1.cfg\"" + not_of_the_form}, 1, "PD1.cfg"},
      {"other extension",
       sound,
       {"1: the file name \"PD001.txt\"" + not_of_the_form},
       1,
       "PD001.txt"},
      {"free name", sound, {"1: the file name \"ages.cfg\"" + not_of_the_form}, 1, "ages.cfg"},
      {"free name, and a number that names no file",
       dos(planted("/001/", "/12x/")),
       {"1: the questionnaire number in columns 2-4 must be three digits, not \"12x\": READ finds "
        "no datastring made with it",
        "1: the file name \"ages.cfg\" is not of the form PD<three digits>.cfg that READ looks "
        "for"},
       1,
       "ages.cfg"},
      {"number disagrees",
       sound,
       {"1: the file name \"PD002.cfg\" disagrees with the header's number 001: MAKE writes \"... "
        "PD001:\" strings, and READ reads them with PD001.cfg"},
       1,
       "PD002.cfg"},
  });
}

// Ctrl-Z, NUL, stray CR and mixed line ends. An LF-only line among CR LF lines is a note and
// leaves the status at 0, whereas the others are problems. The number of ignored bytes includes
// line ends: "old draft\r\n" makes 9 + 2 = 11.
TEST(Check, HowTheFileWasWritten) {
  std::string sound = dos(kSound);
  // Expected for both files that open with an empty line. The sound questionnaire below that line
  // draws no findings, since a header this short ends the checks of the body.
  const std::string kEmptyHeader =
      "1: the header \"\" is too short: it needs 13 characters, such as \"/001/002/0006\", before "
      "the first question's \"@\"";
  std::string lf_line = sound;
  lf_line.erase(lf_line.find("Under 20\r\n") + 8, 1);
  // The NUL text is built with an explicit length of 7, because a std::string made from a plain
  // literal would stop at the NUL. In the case of the bare CR, dos() adds nothing after "Yes\r",
  // so "Yes" and "No" become one line and 5 lines remain of the 6.
  expectReports({
      {"text after Ctrl-Z",
       sound + "\x1a" + "old draft\r\n",
       {"10: a Ctrl-Z ends the text here: Polldeck ignores the 11 bytes after it"}},
      {"Ctrl-Z inside a line",
       dos(planted("No\n@\n", "No\n@")) + "\x1a\r\n@\r\n",
       {"9: a Ctrl-Z ends the text here: Polldeck ignores the 5 bytes after it"}},
      {"one LF-only line is a note",
       lf_line,
       {"3: note: this line ends in LF only, where the rest of the file uses CR LF"},
       0},
      {"NUL byte",
       dos(planted("smoke?", std::string("sm\0oke?", 7))),
       {"6: a NUL byte cuts this line short: Polldeck reads only \"Do you sm\""}},
      {"LF-only first line",
       "\n" + sound,
       {"1: note: this line ends in LF only, where the rest of the file uses CR LF", kEmptyHeader}},
      {"CR LF first line", "\r\n" + sound, {kEmptyHeader}},
      {"CR without LF",
       dos(planted("Yes\n", "Yes\r")),
       {"1: the answer line count is 0006, but the body holds 5 answer and \"@\" lines: columns "
        "10-13 should read 0005",
        "7: a CR without LF: Polldeck drops it, so the text on both sides of it reads as one "
        "line"}},
  });
}

// Columns count characters from 1. "What is your age?" has 17, so the first escape is in column
// 18. In the UTF-8 case the control is the 16th character but starts at byte 19, since the o with
// dots takes two bytes and the box corner three. On the header line the 13 header characters, the
// "@" and " What" put the escape in column 20.
TEST(Check, ControlCharactersInTheTextsWithTheirColumns) {
  const std::string obeyed =
      ", which a terminal may obey: Polldeck shows it as \"?\" on the console, and report files "
      "keep it";
  // A stray CR and a NUL keep their own messages and are not reported again as control characters.
  // The string of length 8 holds "Y", CR, "es", LF, "N", NUL and "o". Here the CR lies inside one
  // answer, so dropping it leaves the line count right. When one line has several findings, the
  // control character comes before the "@".
  expectReports({
      {"clipboard and title escapes",
       dos(planted("age?", "age?\x1b]52;c;eA==\x07\x1b]0;t\x07")),
       {"2: column 18 holds the control character \\x1b" + obeyed,
        "2: column 29 holds the control character \\x07" + obeyed,
        "2: column 30 holds the control character \\x1b" + obeyed,
        "2: column 35 holds the control character \\x07" + obeyed}},
      {"a tab",
       dos(planted("Under 20", "Under\t20")),
       {"3: column 6 holds a tab: Polldeck shows it as \"?\" on the console; use blanks"}},
      {"DEL and backspace at the line's start and end",
       dos(planted("Yes", "\x7fYes\x08")),
       {"7: column 1 holds the control character \\x7f" + obeyed,
        "7: column 5 holds the control character \\x08" + obeyed}},
      {"C1 controls in UTF-8, columns counted in characters",
       dos(planted("smoke?", u8"smöke? ╔\u009b6n")),
       {"6: column 16 holds the control character \\xc2\\x9b" + obeyed}},
      {"on the header line, after its columns",
       dos(planted("0006@\nWhat", "0006@ What\x1b[2J")),
       {"1: column 20 holds the control character \\x1b" + obeyed}},
      {"a final Ctrl-Z", dos(kSound) + "\x1a", {}, 0},
      {"nothing after a Ctrl-Z is read",
       dos(kSound) + "\x1a\x1b[2J",
       {"10: a Ctrl-Z ends the text here: Polldeck ignores the 4 bytes after it"}},
      {"a CR and a NUL have findings of their own",
       dos(planted("Yes\nNo", std::string("Y\res\nN\0o", 8))),
       {"7: a CR without LF: Polldeck drops it, so the text on both sides of it reads as one line",
        "8: a NUL byte cuts this line short: Polldeck reads only \"N\""}},
      {"quoted text shows a C1 control as bytes",
       dos(planted("Yes", u8"Y\u0085es@home")),
       {"7: column 2 holds the control character \\xc2\\x85" + obeyed,
        "7: the '@' in \"Y\\xc2\\x85es@home\" starts a question: Polldeck reads "
        "\"Y\\xc2\\x85es@\", and \"ome\" becomes question 3",
        "7: question 3 (\"ome\") has no answers; MAKE would ask it forever"}},
  });
  // In a DOS code page C2 80 is two letters; a header may end inside a UTF-8 character.
  ScratchDir dir;
  // In the first text the byte \x84 makes the line invalid as UTF-8, so C2 80 after it must not be
  // taken for a C1 control. In the second, the 13th header column holds C3 and its partner A9 lies
  // just beyond, so the header's end splits the character.
  for (const std::string& bytes :
       {dos(planted("Yes", "Ja \x84\xc2\x80")), dos(planted("0006@", "000\xc3\xa9@"))}) {
    dir.write("PD001.cfg", bytes);
    RunResult r = runCheckInProcess({dir.file("PD001.cfg")});
    // "holds" marks the findings about control characters, but the count findings say "the body
    // holds" too. Both texts therefore avoid a count mismatch: the first keeps its counts right,
    // and the second has a line count that is not digits.
    EXPECT_EQ(std::string::npos, r.out.find("holds")) << r.out;
  }
}

TEST(Check, TextNotInUtf8GetsOneNoteWithTheCommandThatConvertsIt) {
  ScratchDir dir;
  // The blank and the apostrophe in this name force quoting in the suggested shell command. The
  // last case writes its file here, so the folder must exist before the loop.
  std::filesystem::create_directory(dir.file("it's drafts"));
  const std::string note =
      ": note: this is the first line that is not valid UTF-8: on a UTF-8 terminal Polldeck shows "
      "the text converted from ";
  // Builds the expected end of the note. The paths are passed in already quoted as the shell needs
  // them, so that the quoting itself is under test.
  auto command = [](const std::string& from, const std::string& in, const std::string& out) {
    return from + "; to convert the file, run iconv -f " + from + " -t UTF-8 " + in + " > " + out +
           " and use that file in this one's place";
  };
  // Expected without quotes, which relies on the scratch folder's own path holding nothing that
  // the shell treats specially.
  const std::string path = dir.file("PD001.cfg");
  const std::string converted = dir.file("PD001.utf8.cfg");
  const std::string cp437 = dos(planted("smoke?\nYes",
                                        "smoke?\nJa, ich rauche \x84"
                                        "fter"));
  // Hides the Case of the whole file inside this test. Here report is the complete output with the
  // file's path, and the status defaults to 0 because a note is not a problem.
  struct Case {
    const char* what;
    std::string bytes;
    // Names the charset the suggested command converts from. Left empty, or set to a name that is
    // unknown, it leads to CP437 in the expected command.
    std::string charset;  // POLLDECK_CHARSET
    std::string report;
    int status = 0;
    std::string name = "PD001.cfg";
  } cases[] = {
      {"UTF-8", dos(planted("Yes", u8"Ja, ich rauche öfter ╔═╗")), "", ""},
      {"CP437 on three lines", dos(planted("smoke?\nYes\nNo", "sm\x94ke?\nJ\x84\nN\x94")), "",
       path + ":6" + note + command("CP437", path, converted) + "\n"},
      {"ISO-8859-1", cp437, "ISO-8859-1",
       path + ":7" + note + command("ISO-8859-1", path, converted) + "\n"},
      {"unknown charset", cp437, "NO-SUCH-CHARSET",
       path + ":7" + note + command("CP437", path, converted) + "\n"},
      {"only after the Ctrl-Z", dos(kSound) + "\x1a\x84", "",
       path + ":10: a Ctrl-Z ends the text here: Polldeck ignores the 1 byte after it\n", 1},
      {"a folder the shell must be told about", cp437, "",
       dir.file("it's drafts/PD001.cfg") + ":7" + note +
           command("CP437", "'" + dir.path() + "it'\\''s drafts/PD001.cfg'",
                   "'" + dir.path() + "it'\\''s drafts/PD001.utf8.cfg'") +
           "\n",
       0, "it's drafts/PD001.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Must come before the run and stay in scope until after it, so that the case's charset
    // applies while the checker runs.
    TerminalAs as({false, false, c.charset});
    dir.write(c.name, c.bytes);
    RunResult r = runCheckInProcess({dir.file(c.name)});
    EXPECT_EQ(c.report, r.out);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ("", r.err);
  }
}

// The limit applies to the findings of one file, after which a single line tells how many were
// left out. Both sides are covered: far over the limit, and over it by just one.
TEST(Check, AFileFullOfFaultsShowsTheFirstThousand) {
  // One question with this many empty answers: a finding for each, and one
  // for the count of answers.
  struct Faults {
    std::size_t empty_answers;
    // The empty answers plus the finding about their number, less the 1000 shown: 1100 + 1 - 1000
    // = 101, and 1000 + 1 - 1000 = 1.
    const char* not_shown;
  } cases[] = {{1100, "101"}, {1000, "1"}};
  for (const Faults& c : cases) {
    ScratchDir dir;
    std::string count = std::to_string(c.empty_answers);
    // The line count is the answers plus the closing "@". It is not padded, so empty_answers must
    // lie between 999 and 9998 to give the four digits the header needs.
    dir.write("PD001.cfg", dos("/001/001/" + std::to_string(c.empty_answers + 1) + "@\nQ\n" +
                               std::string(c.empty_answers, '\n') + "@\n"));
    RunResult r = runCheckInProcess({dir.file("PD001.cfg")});
    EXPECT_EQ(1, r.status) << count;
    std::string file = dir.file("PD001.cfg");
    std::string first = file + ":2: question 1 (\"Q\") has " + count +
                        " answers, but only 63 can be read back: READ takes answer 64 or later "
                        "for tampering\n" +
                        file + ":3: answer 1 of question 1 is empty\n";
    std::string last = file + ":1001: answer 999 of question 1 is empty\n" + file + ": " +
                       c.not_shown + " more findings not shown\n";
    EXPECT_EQ(first, r.out.substr(0, first.size())) << count;
    // An ASSERT, because with a shorter output the subtraction two lines below would wrap around
    // and substr() would throw.
    ASSERT_GE(r.out.size(), last.size()) << count;
    EXPECT_EQ(last, r.out.substr(r.out.size() - last.size())) << count;
    // 1000 findings and the closing line about the rest.
    EXPECT_EQ(1001, std::count(r.out.begin(), r.out.end(), '\n')) << count;
  }
}

// Both files go through one run, and the empty output rules out notes as well as problems. An edit
// to either questionnaire has to keep it that way.
TEST(Check, ShippedQuestionnairesAreClean) {
  RunResult r = runCheckInProcess(
      {sourcePath("questionnaires/PD001.cfg"), sourcePath("questionnaires/PD100.cfg")});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.out);
  EXPECT_EQ("", r.err);
}

// PD002.cfg holds the number 001, so its name disagrees with its header and gives status 1 without
// any other fault. The last argument list shows that --quiet is also understood after a file name.
TEST(CheckProgram, QuietOnlySetsTheStatus) {
  ScratchDir dir;
  dir.write("PD001.cfg", dos(kSound));
  dir.write("PD002.cfg", dos(kSound));
  for (const auto& [args, status] : std::vector<std::pair<std::vector<std::string>, int>>{
           {{"--quiet", "PD001.cfg"}, 0},
           {{"--quiet", "PD002.cfg"}, 1},
           {{"PD001.cfg", "--quiet", "PD002.cfg"}, 1},
       }) {
    RunResult r = runCheckBinary(dir.root, args);
    EXPECT_EQ(status, r.status) << args.back();
    EXPECT_EQ("", r.out);
    EXPECT_EQ("", r.err);
  }
}

// The clean first file adds nothing to the output, and one faulty file is enough for status 1. The
// names appear as they were typed, without a folder, and the finding about the name precedes the
// one about the count.
TEST(CheckProgram, SeveralFilesThroughTheProgram) {
  ScratchDir dir;
  dir.write("PD001.cfg", dos(kSound));
  dir.write("PD002.cfg", dos(planted("/002/", "/001/")));
  RunResult r = runCheckBinary(dir.root, {"PD001.cfg", "PD002.cfg"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(
      "PD002.cfg:1: the file name \"PD002.cfg\" disagrees with the header's number 001: MAKE "
      "writes \"... PD001:\" strings, and READ reads them with PD001.cfg\n"
      "PD002.cfg:1: the question count is 001, but the body holds 2 questions: columns 6-8 "
      "should read 002\n",
      r.out);
  EXPECT_EQ("", r.err);
}

// The scratch folder stays empty, so PD001.cfg does not exist in these runs. The error output
// still holds just the usage error, which shows that the options are judged before a file is
// opened.
TEST(CheckProgram, UsageErrors) {
  struct Usage {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no questionnaire named"},
      {{"--quiet"}, "no questionnaire named"},
      {{"-q", "PD001.cfg"}, "unknown option -q"},
      {{"PD001.cfg", "--verbose"}, "unknown option --verbose"},
  };
  ScratchDir dir;
  for (const Usage& c : cases) {
    RunResult r = runCheckBinary(dir.root, c.args);
    EXPECT_EQ(2, r.status) << c.message;
    EXPECT_EQ("", r.out);
    EXPECT_EQ("polldeck-check: " + c.message + "\n" + kUsage, r.err);
  }
  // Help that was asked for goes to standard output with status 0, unlike the same text after an
  // error.
  RunResult help = runCheckInProcess({"--help"});
  EXPECT_EQ(0, help.status);
  EXPECT_EQ(kUsage, help.out);
}

// --version wins over --quiet and over file names: PD009.cfg is missing here, yet the status is 0.
// After "--" the word is taken as a file name, and since no such file exists the status is 2.
TEST(Check, VersionIsAnOptionLikeHelp) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"--version"}, 0, "polldeck-check 1.20\n"},
      {{"--quiet", "--version"}, 0, "polldeck-check 1.20\n"},
      {{"PD009.cfg", "--version"}, 0, "polldeck-check 1.20\n"},  // no file is checked
      {{"--", "--version"}, 2, ""},                              // a file of that name
  };
  for (const Case& c : cases) {
    RunResult r = runCheckInProcess(c.args);
    EXPECT_EQ(c.status, r.status) << c.args.back();
    EXPECT_EQ(c.out, r.out) << c.args.back();
  }
}

TEST(CheckProgram, UnreadableFilesGiveStatus2AndTheOthersAreStillChecked) {
  ScratchDir dir;
  dir.write("PD002.cfg", dos(planted("/002/", "/001/")));
  // Covers a missing file, a folder in place of a file, and a readable file after "--". Status 2
  // outranks the 1 that the findings in PD002.cfg would give by themselves.
  RunResult r = runCheckBinary(dir.root, {"PD009.cfg", ".", "--", "PD002.cfg"});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ("polldeck-check: can't read \"PD009.cfg\"\npolldeck-check: can't read \".\"\n", r.err);
  EXPECT_NE(std::string::npos, r.out.find("PD002.cfg:1: the question count is 001")) << r.out;
  // --quiet also silences the message about an unreadable file, so the status is the sole sign of
  // it.
  RunResult quiet = runCheckBinary(dir.root, {"--quiet", "PD009.cfg"});
  EXPECT_EQ(2, quiet.status);
  EXPECT_EQ("", quiet.err);
}

// A file name is shown with its control characters as '?', in the report's
// lines and in the messages alike.
TEST(Check, FileNamesReachTheConsoleWithoutTheirControls) {
  ScratchDir dir;
  const std::string name = "PD002\x1b]0;PWNED\x07.cfg";
  dir.write(name, dos(planted("/002/", "/001/")));
  // The third argument starts with "-" and is refused as an option. The usage text follows that
  // message, so only the first line of the error output is compared.
  RunResult r = runCheckInProcess({dir.file(name), dir.file(name + "\x1b[2J"), "-\x1b[2J"});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ("polldeck-check: unknown option -?[2J\n", r.err.substr(0, r.err.find('\n') + 1));
  // Runs again without the bad option so that the files are reached. The second name, with an
  // escape sequence added, names no file and brings out the "can't read" message.
  r = runCheckInProcess({dir.file(name), dir.file(name + "\x1b[2J")});
  EXPECT_EQ(2, r.status);
  // Each control character becomes one "?": ESC and BEL in the name and the ESC added after it
  // give three, while printable parts such as "]0;" and "[2J" stay.
  EXPECT_EQ("polldeck-check: can't read \"" + dir.file("PD002?]0;PWNED?.cfg?[2J") + "\"\n", r.err);
  EXPECT_NE(std::string::npos,
            r.out.find(dir.file("PD002?]0;PWNED?.cfg") + ":1: the question count is 001"))
      << r.out;
  // Looks over the whole report, since the faulty name also appears inside the finding about file
  // names, not just in front of the lines.
  EXPECT_EQ("", foreignControl(r.out));
}
