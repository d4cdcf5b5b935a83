// HTML mail reduced to the text its reader sees.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Takes HTML piece by piece, however it is cut, and gives its text: tags
// dropped; <br> and the ends of blocks (paragraphs, list items, table rows,
// headings ...) as line ends; a run of blanks and line ends in the source as one
// blank, except inside <pre>; character references decoded to UTF-8 (the
// common named ones, &#NNN; and &#xHH;), &nbsp; as a plain blank; nothing of
// comments, scripts, styles and the title.
struct HtmlText {
  // Appends the text of the next piece of HTML to out.
  void take(std::string_view html, std::string& out);
  // Ends the HTML: a reference cut off by the end is left as it was written.
  void finish(std::string& out);

  enum class State { kText, kTagOpen, kTagName, kTagRest, kBang, kComment, kReference, kRawText };
  State state = State::kText;
  std::string name;          // the tag's name so far, in lower case, or the reference's
  bool end_tag = false;      // the tag is </name>
  char quote = 0;            // the quote an attribute value is in, inside a tag
  std::size_t dashes = 0;    // of "<!--" so far, or of "-->" inside a comment
  std::string_view raw_end;  // the end tag of the raw text being skipped
  std::size_t raw_matched = 0;
  int pre = 0;             // how deep inside <pre>
  bool line_start = true;  // nothing written on the current line yet
  bool blank = false;      // a blank is due before the next character

  void text(char c, std::string& out);
  void put(char c, std::string& out);
  void lineEnd(std::string& out);
  void endTag(std::string& out);
  void reference(std::string& out);
};
