// The pieces of mail reading that are ours: telling mail from other messages,
// HTML reduced to its text, and format=flowed lines joined.
#ifdef POLLDECK_MAIL

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/flowed.h"
#include "mail/html.h"
#include "mail/mail.h"

namespace {

struct Conversion {
  std::string in;
  std::string out;
};

// The text of in, handed over whole and then cut in two at every place: the
// result must not depend on how the pieces fall.
template <typename Make>
void expectConversions(const std::vector<Conversion>& cases, Make make) {
  for (const Conversion& c : cases) {
    auto whole = make();
    std::string got;
    whole.take(c.in, got);
    whole.finish(got);
    EXPECT_EQ(c.out, got) << c.in;
    for (std::size_t cut = 1; cut < c.in.size(); ++cut) {
      auto cut_in_two = make();
      std::string pieces;
      cut_in_two.take(c.in.substr(0, cut), pieces);
      cut_in_two.take(c.in.substr(cut), pieces);
      cut_in_two.finish(pieces);
      EXPECT_EQ(c.out, pieces) << c.in << " cut after " << cut;
    }
  }
}

}  // namespace

TEST(LooksLikeMail, OnlyAHeaderBlockThatDeclaresMime) {
  const struct {
    std::string start;
    bool mail;
  } cases[] = {
      {"MIME-Version: 1.0\n\n", true},
      {"From: Hanna <hanna@lantern.example>\nMIME-Version: 1.0\n\nHi", true},
      {"Received: from a\n\tby b\r\nmime-version : 1.0\r\nSubject: x\r\n folded\r\n\r\n", true},
      {"From hanna@lantern.example Mon Mar 13 23:41:09 2023\nMIME-Version: 1.0\n\n", true},
      // BBS messages, mail without MIME, and what only looks like a header.
      {"From: Tom\nTo: All\nSubj: Hello\n\n... PD001:BA\n", false},
      {"From: Tom\nTo  : All\nSubj: Re: MIME-Version: 1.0\n\n", false},
      {"From tom Mon Mar 13 09:00:00 2023\nFrom: Tom\n\nMIME-Version: 1.0\n\n", false},
      {"Subject: x\n\nMIME-Version: 1.0\n\n", false},
      {"Hello all,\nMIME-Version: 1.0\n\n", false},
      {"\nMIME-Version: 1.0\n\n", false},
      {" MIME-Version: 1.0\n\n", false},
      {"MIME Version: 1.0\n\n", false},
      {"S\xc3\xbc"
       "bject: x\nMIME-Version: 1.0\n\n",
       false},
      {std::string(999, 'X') + ": y\nMIME-Version: 1.0\n\n", false},
      {"From tom", false},
      {"", false},
      // A header block must end where the first bytes can see it.
      {"MIME-Version: 1.0\n", false},
      {"MIME-Version: 1.0\nSubject: cut off in the mid", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.mail, looksLikeMail(c.start)) << c.start;
}

TEST(HtmlText, TagsBlocksBlanksAndReferences) {
  expectConversions(
      {
          {"<p>Hi</p><p>there</p>", "Hi\nthere\n"},
          {"a<br>b<br/>c<BR >d<br><br>e", "a\nb\nc\nd\n\ne"},
          {"<div>one</div>\n<div>\n  two   words\n</div>", "one\ntwo words\n"},
          {"<li>one<li>two</ul>", "one\ntwo\n"},
          {"<table><tr><td>a</td><td>b</td></tr></table>", "a b\n"},
          {"<pre>a  b\n c</pre>d", "a  b\n c\nd"},
          {"<a href=\"x>y\" title='>'>link</a> text", "link text"},
          {"a < b and c<", "a < b and c<"},
          {"a<!-- <p>x</p> -- -->b<!---->c", "abc"},
          {"<!DOCTYPE html><html><head><title>T</title><style>p{}</style></head>d", "d"},
          {"<script>if (a<b) s = '</p>';</SCRIPT >c", "c"},
          {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
          {"...&nbsp;PD001:AB", "... PD001:AB"},
          {"&#46;&#x2E;&#X2e; PD", "... PD"},
          {"caf&eacute; &euro;&#128512;", "caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80"},
          {"&#0;&#xD800;&#1114112;", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
          {"&bogus; &amp &#; &#x; a & b &", "&bogus; &amp &#; &#x; a & b &"},
          {"soft&shy;hyphen", "softhyphen"},
      },
      [] { return HtmlText(); });
}

TEST(FlowedText, JoinsFlowedLines) {
  expectConversions(
      {
          {"one \ntwo\n", "one two\n"},
          {"one\ntwo\n", "one\ntwo\n"},
          {"one \r\ntwo \r\nthree\r\n", "one two three\n"},
          {"usual ... \nPD001:BA\n", "usual ... PD001:BA\n"},
          {" From here, stuffed\n", "From here, stuffed\n"},
          {"-- \nHanna\n", "-- \nHanna\n"},
          {"--  \nx\n", "--  x\n"},
          {"> quoted \n> on\n", "> quoted on\n"},
          {">> deep \n>>more\n", ">> deep more\n"},
          {"> a flowed line \nthen another depth\n", "> a flowed line \nthen another depth\n"},
          {"a     \nb", "a     b"},
          {"ends flowed ", "ends flowed "},
          {">", "> "},
          {std::string(100, '>') + " deep\n", std::string(64, '>') + " deep\n"},
      },
      [] { return FlowedText(false); });
}

TEST(FlowedText, DelSpDropsTheFlowedBlank) {
  expectConversions(
      {
          {"... PD001:B \nA\n", "... PD001:BA\n"},
          {"a  \nb\n", "a b\n"},
          {"-- \nsig\n", "-- \nsig\n"},
          {"> x \n> y\n", "> xy\n"},
      },
      [] { return FlowedText(true); });
}

#endif
