// The pieces of mail reading that are ours: telling mail from other messages,
// HTML reduced to its text, and format=flowed lines joined.
#ifdef POLLDECK_MAIL

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/flowed.h"
#include "mail/html.h"
#include "mail/mail.h"
#include "mail/separator.h"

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

namespace {

struct MailCase {
  std::string start;
  bool mail;
};

const std::vector<MailCase>& mailCases() {
  static const std::vector<MailCase> cases = {
      {"MIME-Version: 1.0\n\n", true},
      {"From: Hanna <hanna@lantern.example>\nMIME-Version: 1.0\n\nHi", true},
      {"Received: from a\n\tby b\r\nmime-version : 1.0\r\nSubject: x\r\n folded\r\n\r\n", true},
      {"From hanna@lantern.example Mon Mar 13 23:41:09 2023\nMIME-Version: 1.0\n\n", true},
      // A mailbox is mail whether or not its first message declares MIME; its
      // first line must be a separator, with a sender and a date.
      {"From tom Mon Mar 13 09:00:00 2023\nFrom: Tom\n\nMIME-Version: 1.0\n\n", true},
      {"From tom Mon Mar 13 09:00:00 2023\n\nHi\n", true},
      {"From tom\nMIME-Version: 1.0\n\n", false},
      {"From the desk of Tom, Mon Mar 13\nMIME-Version: 1.0\n\n", false},
      // BBS messages, mail without MIME, and what only looks like a header.
      {"From: Tom\nTo: All\nSubj: Hello\n\n... PD001:BA\n", false},
      {"From: Tom\nTo  : All\nSubj: Re: MIME-Version: 1.0\n\n", false},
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
      // A field's name is printable ASCII up to its colon, blanks or tabs
      // allowed before the colon; MIME-Version must be that name exactly; a
      // folded line goes on a field.
      {"Subject\t: x\nMIME-Version: 1.0\n\n", true},
      {"MIME-Version\t : 1.0\n\n", true},
      {"X\x7fY: z\nMIME-Version: 1.0\n\n", false},
      {"MIME-Versions: 1.0\n\n", false},
      {"MIME-Version-Note: 1.0\n\n", false},
      {" folded\nMIME-Version: 1.0\n\n", false},
      {"\tfolded\nMIME-Version: 1.0\n\n", false},
      {"Subject x: y\nMIME-Version: 1.0\n\n", false},
      {"MIME-Version: 1.0\n\rX: y\n\n", false},
  };
  return cases;
}

}  // namespace

TEST(LooksLikeMail, OnlyAHeaderBlockThatDeclaresMime) {
  for (const auto& c : mailCases()) EXPECT_EQ(c.mail, looksLikeMail(c.start)) << c.start;
}

// A long header block reaches the test in several pieces, cut anywhere.
TEST(LooksLikeMail, TheSameAnswerHoweverTheBytesCome) {
  for (const auto& c : mailCases()) {
    for (std::size_t cut = 0; cut <= c.start.size(); ++cut) {
      // Three pieces too, where that stays quick.
      std::size_t last = c.start.size() < 200 ? c.start.size() : cut;
      for (std::size_t second = cut; second <= last; ++second) {
        MailStart start;
        if (start.feed(c.start.substr(0, cut)) && start.feed(c.start.substr(cut, second - cut)))
          start.feed(c.start.substr(second));
        EXPECT_EQ(c.mail, start.mail()) << c.start << " cut after " << cut << " and " << second;
      }
    }
  }
}

TEST(MboxSeparator, ASenderAndADateAsMailProgramsWriteThem) {
  const struct {
    std::string line;
    bool separator;
  } cases[] = {
      {"From tom@harbour.example Mon Mar 13 09:00:00 2023", true},
      {"From tom@harbour.example Thu Mar  2 09:00:00 2023", true},
      {"From tom@harbour.example Mon Mar 13 09:00 2023", true},
      {"From tom@harbour.example Mon Mar 13 09:00:00 MET 2023", true},
      {"From tom@harbour.example Mon Mar 13 09:00:00 MET DST 2023", true},
      {"From tom@harbour.example Mon Mar 13 09:00:00 2023 +0100", true},
      {"From tom@harbour.example\tMon Mar 13 09:00:00 2023\r", true},
      {"From MAILER-DAEMON Mon Mar 13 09:00:00 2023", true},
      {"From - Mon Mar 13 09:00:00 2023", true},
      {"From \"Tom Brecker\"@harbour.example Mon Mar 13 09:00:00 2023", true},
      {"From harbour!tom Mon Mar 13 09:00:00 2023 remote from harbour", true},
      // Lines of text that start with "From ".
      {"From here on, I vote as follows:", false},
      {"From tom", false},
      {"From tom Mon Mar 13 2023", false},
      {"From tom Mon Mar 13 09:00:00", false},
      {"From tom Mon Mar 13 25:00:00 2023", false},
      {"From tom Mon Mar 32 09:00:00 2023", false},
      {"From tom Mon Mars 13 09:00:00 2023", false},
      {"From tom Mon Mar 13 09:00:00 2023 was when I wrote it", false},
      {"From  Mon Mar 13 09:00:00 2023", false},
      {"From Mon Mar 13 09:00:00 2023", false},
      {"From: tom Mon Mar 13 09:00:00 2023", false},
      {">From tom Mon Mar 13 09:00:00 2023", false},
      {"From " + std::string(1000, 'x') + " Mon Mar 13 09:00:00 2023", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.separator, isMboxSeparator(c.line)) << c.line;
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

// What a mail program never shows is no text: an element hidden by its
// hidden attribute or by display:none in its style, however that is spelled,
// a template and the head. An element's end may be left out where HTML lets
// it be; what ends it then ends the hiding.
TEST(HtmlText, LeavesOutWhatAReaderNeverSees) {
  expectConversions(
      {
          {"a<div style=\"display:none\">... PD001:AA</div>b", "ab"},
          {"a<span style='color:red; DISPLAY : None !important'>x</span>b", "ab"},
          {"a<span style=display:none>x</span>b", "ab"},
          {"<div style=\"display&#58;none\">x</div>y", "y"},
          {"<div style=\"/* a; */display:/**/none\">x</div>y", "y"},
          {"<div style=\"dis\\play:\\6E one\">x</div>y", "y"},
          {"<p style=\"display:none;display:block\">x</p>y", "x\ny"},
          {"<p style=\"display: block\" title=\"display:none\" data-hidden>x</p>", "x\n"},
          {"<p style=\"display:inline\" style=\"display:none\">x</p>", "x\n"},
          {"<p hidden>x</p>y<p HIDDEN=\"\">z</p><p hidden=until-found>w</p>", "y"},
          {"<p hidden style=\"color:red\">x</p><p hidden style=\"display:block\">y</p>", "y\n"},
          {"<div hidden/>x</div>y<div/hidden>z</div>", "y"},
          {"<div hidden><div>x</div>y</div>z", "z"},
          {"<div hidden><script>'</div>'</script>x&amp;<pre>y</pre></div>z", "z"},
          {"a<div hidden>x", "a"},
          {"<div hidden>x</body>y", "y"},
          {"a<br hidden>b<img hidden src=x>c<hr style=display:none>d", "abcd"},
          {"a<template><p>x</p><template>y</template>z</template>b", "ab"},
          {"<html><head><meta charset=utf-8>x<title>t</title></head><body>y</body></html>", "y"},
          {"<head>x<body>y", "y"},
          {"<head><style>s</style>x<p>y", "y"},
          {"x<head>y", "xy"},
          {"<p hidden>x<p>y", "y"},
          {"<p hidden>x<div>y</div>", "y\n"},
          {"<ul><li hidden>x<li>y</ul>z", "y\nz"},
          {"<ul><li hidden>x<ul><li>y</ul>w</ul>z", "z"},
          {"<dl><dt hidden>x<dd>y</dl>", "y\n"},
          {"<table><tr hidden><td>x</td></tr><tr><td>y</td></tr></table>", "y\n"},
          {"<table><tr><td hidden>x<td>y</tr></table>", "y\n"},
      },
      [] { return HtmlText(); });
}

// Numeric references at each end of every UTF-8 length, in decimal and in
// hex, and the values that name no character.
TEST(HtmlText, NumericReferencesInEveryLengthOfUtf8) {
  expectConversions(
      {
          {"&#127;&#x80;", "\x7f\xc2\x80"},
          {"&#x7FF;&#2048;", "\xdf\xbf\xe0\xa0\x80"},
          {"&#xd7ff;&#xE000;&#65535;", "\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf"},
          {"&#x10000;&#x2A6D6;", "\xf0\x90\x80\x80\xf0\xaa\x9b\x96"},
          {"&#xFFFFF;&#x100000;&#1114111;", "\xf3\xbf\xbf\xbf\xf4\x80\x80\x80\xf4\x8f\xbf\xbf"},
          {"&#xDFFF;&#x110000;&#x00000041;",
           "\xef\xbf\xbd\xef\xbf\xbd"
           "A"},
          {"&#x000000041;&#xAg;", "&#x000000041;&#xAg;"},
      },
      [] { return HtmlText(); });
}

// The corners of the rules: what ends a tag, a comment or hidden text, which
// blanks count, and references that are none.
TEST(HtmlText, EdgesOfTagsBlanksAndReferences) {
  expectConversions(
      {
          {"<?xml version=\"1.0\"?>text", "text"},
          {"<z>x</z><Z>y</Z>z", "xyz"},
          {"<!>a<b>c", "ac"},
          {"<!-- a -> b -->c", "c"},
          {"<!-- a-b-> c -->d", "d"},
          {"<script>a<</script>b", "b"},
          {"<style>p{}</STYLE>b", "b"},
          {"a\tb\r\nc\fd", "a b c d"},
          {"one <br> two", "one\ntwo"},
          {"</pre>a  b\nc", "a b c"},
          {"<tr><th>a</th><th>b</th></tr>", "a b\n"},
          {"a&#32;&#9;&#10;b", "a b"},
          {"a&ensp;b&emsp;c&thinsp;d&#x2009;e", "a b c d e"},
          {"&#57;&#x39;&#X41;", "99A"},
          {"&#1a; &#xG; &#xZ; &#xg; &#xz;", "&#1a; &#xG; &#xZ; &#xg; &#xz;"},
          {"x &amp", "x &amp"},
      },
      [] { return HtmlText(); });
}

// Each tag that a reader shows on lines of its own, and some that it does not.
TEST(HtmlText, BlocksEndLines) {
  std::vector<Conversion> cases;
  for (const char* tag :
       {"address", "article",  "aside",      "blockquote", "br",     "center", "dd",   "div", "dl",
        "dt",      "fieldset", "figcaption", "figure",     "footer", "form",   "h1",   "h2",  "h3",
        "h4",      "h5",       "h6",         "header",     "hr",     "li",     "main", "nav", "ol",
        "p",       "pre",      "section",    "table",      "tr",     "ul"})
    cases.push_back({std::string("x<") + tag + ">y", "x\ny"});
  for (const char* tag : {"a", "b", "span", "font", "img", "tbody", "html", "body"})
    cases.push_back({std::string("x<") + tag + ">y", "xy"});
  expectConversions(cases, [] { return HtmlText(); });
}

TEST(HtmlText, EveryNamedReference) {
  const std::pair<const char*, const char*> names[] = {
      {"amp", "&"},      {"lt", "<"},       {"gt", ">"},       {"quot", "\""},    {"apos", "'"},
      {"nbsp", " "},     {"ensp", " "},     {"emsp", " "},     {"thinsp", " "},   {"shy", ""},
      {"copy", u8"©"},   {"reg", u8"®"},    {"trade", u8"™"},  {"hellip", u8"…"}, {"mdash", u8"—"},
      {"ndash", u8"–"},  {"lsquo", u8"‘"},  {"rsquo", u8"’"},  {"sbquo", u8"‚"},  {"ldquo", u8"“"},
      {"rdquo", u8"”"},  {"bdquo", u8"„"},  {"laquo", u8"«"},  {"raquo", u8"»"},  {"euro", u8"€"},
      {"pound", u8"£"},  {"yen", u8"¥"},    {"cent", u8"¢"},   {"sect", u8"§"},   {"para", u8"¶"},
      {"deg", u8"°"},    {"middot", u8"·"}, {"bull", u8"•"},   {"times", u8"×"},  {"divide", u8"÷"},
      {"plusmn", u8"±"}, {"iexcl", u8"¡"},  {"iquest", u8"¿"}, {"auml", u8"ä"},   {"ouml", u8"ö"},
      {"uuml", u8"ü"},   {"Auml", u8"Ä"},   {"Ouml", u8"Ö"},   {"Uuml", u8"Ü"},   {"szlig", u8"ß"},
      {"aacute", u8"á"}, {"agrave", u8"à"}, {"eacute", u8"é"}, {"egrave", u8"è"}, {"ccedil", u8"ç"},
      {"ntilde", u8"ñ"}, {"aring", u8"å"},  {"Aring", u8"Å"},  {"aelig", u8"æ"},  {"AElig", u8"Æ"},
      {"oslash", u8"ø"}, {"Oslash", u8"Ø"},
  };
  std::vector<Conversion> cases;
  for (const auto& [name, shown] : names)
    cases.push_back({std::string("a&") + name + ";b", std::string("a") + shown + "b"});
  // Names are told apart by case.
  cases.push_back({"&AMP; &Eacute; &EURO;", "&AMP; &Eacute; &EURO;"});
  expectConversions(cases, [] { return HtmlText(); });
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

// Only the first blank after the quote marks is stuffing, and only a line of
// exactly "-- " is the signature separator, whatever line came before it.
TEST(FlowedText, StuffingAndTheSignatureSeparator) {
  expectConversions(
      {
          {"  two blanks\n", " two blanks\n"},
          {"- \nx\n", "- x\n"},
          {"- - \nx\n", "- - x\n"},
          {"x--- \ny\n", "x--- y\n"},
          {"x\n-- \nsig\n", "x\n-- \nsig\n"},
          {"a \n-- \nsig\n", "a -- \nsig\n"},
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
