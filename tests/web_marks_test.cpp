// The core's view of a text a person reads: where each line's datastring
// stands, and READ's profile as data.
#include <gtest/gtest.h>

#include <string>

#include "support.h"
#include "web/json.h"
#include "web/marks.h"
#include "web/polldeck_web.h"

namespace {

// Positions are what a browser's string functions count: UTF-16 code units, not bytes. In the
// non-ASCII row the two-byte character is one unit, the four-byte one is two and the space is one,
// so the datastring stands at column 4 although seven bytes come before it. The length stops at
// the first space, which leaves " -- Bo" out.
TEST(WebMarks, EachLinesDatastringWhereABrowserFindsIt) {
  struct Case {
    const char* what;
    // Lines and columns start from 0. In the row that falls back to version 1.00, "... PD000:A"
    // takes 11 places and the space one more, hence column 12; the datastring is then 4 + 12 + 1 +
    // 2 = 19 long.
    std::string text;
    // line, column, length, datastring, quoted; empty datastring: none
    std::size_t line, column, length;
    const char* datastring;
    bool quoted;
  } cases[] = {
      {"alone", "... PD001:CADA", 0, 0, 14, "... PD001:CADA", false},
      {"after words, before a signature", "Me: ... PD001:CA -- Bo", 0, 4, 12, "... PD001:CA",
       false},
      {"on a later line", "Hi\nthere\n  ... PD100:AB\n", 2, 2, 12, "... PD100:AB", false},
      {"quoted", "Bo wrote:\n > ... PD001:CADA\nme", 1, 3, 14, "... PD001:CADA", true},
      {"a '>' later in the line quotes nothing", "a > ... PD001:B", 0, 4, 11, "... PD001:B", false},
      // Two-byte and four-byte characters before it: one and two code units.
      {"after non-ASCII text", "\xc3\xa9\xf0\x9f\x98\x80 ... PD001:C", 0, 4, 11, "... PD001:C",
       false},
      {"the line's first marker counts", "... PD001:A ... PD002:B", 0, 0, 11, "... PD001:A", false},
      {"version 1.00", "x ... Polldeck1.00:ABC", 0, 2, 20, "... Polldeck1.00:ABC", false},
      {"000 falls back to version 1.00", "... PD000:A ... Polldeck1.00:AB", 0, 12, 19,
       "... Polldeck1.00:AB", false},
      {"letters instead of digits", "... PDabc:A", 0, 0, 0, "", false},
      {"number 000 alone", "... PD000:AB", 0, 0, 0, "", false},
      {"empty", "", 0, 0, 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Mark> marks = findMarks(c.text);
    // Rows without a datastring leave no mark to index, so the loop must move on before marks[0]
    // is read.
    if (!*c.datastring) {
      EXPECT_TRUE(marks.empty());
      continue;
    }
    // An assertion and not an expectation, because the lines below index marks[0].
    ASSERT_EQ(1u, marks.size());
    EXPECT_EQ(c.line, marks[0].line);
    EXPECT_EQ(c.column, marks[0].column);
    EXPECT_EQ(c.length, marks[0].length);
    // A mark keeps its datastring in two pieces, "... PD001:" and "CADA" for instance; joined,
    // they must give back what stands in the text.
    EXPECT_EQ(c.datastring, marks[0].datastring.prefix + marks[0].datastring.answers);
    EXPECT_EQ(c.quoted, marks[0].quoted);
  }
}

TEST(WebMarks, EveryLineOnItsOwnAndNoTextEndsEarly) {
  // A Ctrl-Z ends a message file, but a page's text goes on past it.
  std::vector<Mark> marks = findMarks("... PD001:A\n\x1a\n> ... PD001:BB\n... PD001:CCC");
  ASSERT_EQ(3u, marks.size());
  EXPECT_EQ(0u, marks[0].line);
  EXPECT_EQ(2u, marks[1].line);
  EXPECT_TRUE(marks[1].quoted);
  EXPECT_EQ(3u, marks[2].line);
  EXPECT_EQ("CCC", marks[2].datastring.answers);
}

TEST(WebMarks, InJson) {
  // No space follows the answers, so the datastring runs on to the end of the line: 10 for "...
  // PD001:", 2 for "CA" and 5 for the quote and the tag make 17. In JSON the quote is escaped and
  // the angle brackets stand.
  std::string text = "<b>\n... PD001:CA\"</b>";
  EXPECT_STREQ(
      "{\"marks\":[{\"line\":1,\"column\":0,\"length\":17,\"datastring\":\"... "
      "PD001:CA\\\"</b>\",\"number\":\"001\",\"quoted\":false}]}",
      pd_marks(text.data(), text.size()));
  // A null pointer with size 0 is taken as an empty text.
  EXPECT_STREQ("{\"marks\":[]}", pd_marks(nullptr, 0));
}

TEST(WebProfile, ReadsProfileAsData) {
  // The questionnaires behind the pd_ functions outlive a test, so it starts from the built-in
  // ones and puts them back when it ends.
  pd_reset_cfgs();
  std::string cfg = ageSmokeQuestionnaire("002");
  pd_add_cfg("PD002.cfg", cfg.data(), cfg.size());
  // The banner opens each report's text. It is escaped as JSON here, then loses its outer quotes
  // so that it can be spliced into the longer strings below.
  std::string sign = jsonString(banner());
  sign = sign.substr(1, sign.size() - 2);
  struct Case {
    const char* message;
    std::string json;
  } cases[] = {
      {"Hi\r\n... PD002:B0AB12\r\n",
       "{\"kind\":\"profile\",\"text\":\"" + sign +
           "What is your age?\\n20 or over\\n\\nRegistration #AB12\\n\\n\",\"file\":true,"
           "\"profile\":{\"datastring\":\"... PD002:B0AB12\",\"number\":\"002\",\"name\":"
           "\"PD002.cfg\",\"answers\":[{\"question\":0,\"answer\":1,\"questionText\":\"What is "
           "your "
           "age?\",\"answerText\":\"20 or over\"}],\"registered\":true,\"registration\":\"AB12\","
           "\"short\":false,\"tampered\":false}}"},
      {"... PD002:A",
       "{\"kind\":\"short\",\"text\":\"" + sign +
           "This is not a real Polldeck string...\\n\",\"file\":true,\"profile\":{\"datastring\":"
           "\"... "
           "PD002:A\",\"number\":\"002\",\"name\":\"PD002.cfg\",\"answers\":[],\"registered\":"
           "false,\"registration\":\"\",\"short\":true,\"tampered\":false}}"},
      {"... PD002:AZ", ""},
      {"nothing", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string message = c.message;
    std::string plain = pd_read(message.data(), message.size(), "NOANSI");
    std::string json = pd_read_profile(message.data(), message.size(), "NOANSI");
    // The report is READ's, the profile comes after it.
    EXPECT_EQ(plain.substr(0, plain.size() - 1), json.substr(0, plain.size() - 1));
    // Rows with no JSON of their own check just that shared beginning; both are looked at again
    // after the loop.
    if (!c.json.empty()) {
      EXPECT_EQ(c.json, json);
    }
  }
  // 'A' is answer 0 of the first question. 'Z' would be answer 25 of a question that has two, so
  // decoding stops there: the answer before it is kept and the profile is marked tampered.
  std::string tampered = "... PD002:AZ";
  std::string json = pd_read_profile(tampered.data(), tampered.size(), "ANSI");
  EXPECT_NE(std::string::npos,
            json.find("\"answers\":[{\"question\":0,\"answer\":0,\"questionText\":\"What is your "
                      "age?\",\"answerText\":\"Under 20\"}],\"registered\":false,"
                      "\"registration\":\"\",\"short\":false,\"tampered\":true}}"))
      << json;
  std::string none = "nothing";
  // Without a datastring the member is still there, as null, so a page can test it without asking
  // whether it exists.
  EXPECT_NE(
      std::string::npos,
      std::string(pd_read_profile(none.data(), none.size(), "MAIL")).find(",\"profile\":null}"));
  pd_reset_cfgs();
}

}  // namespace
