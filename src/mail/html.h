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
// comments, scripts, styles and the title, nor of what a mail program never
// shows: the head, templates, and elements hidden by the hidden attribute or
// by display:none in their style attribute.
struct HtmlText {
  // Appends the text of the next piece of HTML to out.
  void take(std::string_view html, std::string& out);
  // Ends the HTML: a reference cut off by the end is left as it was written.
  void finish(std::string& out);

  enum class State {
    kText,
    kTagOpen,
    kTagName,
    kTagRest,
    kAttributeName,
    kAfterAttributeName,
    kBeforeValue,
    kValue,
    kBang,
    kComment,
    kReference,
    kRawText
  };
  State state = State::kText;
  std::string name;               // the tag's name so far, in lower case, or the reference's
  bool end_tag = false;           // the tag is </name>
  char quote = 0;                 // the quote an attribute value is in, inside a tag
  std::string attribute;          // the attribute's name so far, in lower case
  std::string value;              // and its value as written, of a style attribute
  bool hidden_attribute = false;  // the tag has the hidden attribute
  // What the tag's style attribute says of display: 0 there is none (yet), -1 it says
  // nothing of display, 1 none, 2 anything else.
  int display = 0;
  std::size_t dashes = 0;    // of "<!--" so far, or of "-->" inside a comment
  std::string_view raw_end;  // the end tag of the raw text being skipped
  std::size_t raw_matched = 0;
  int pre = 0;             // how deep inside <pre>
  bool line_start = true;  // nothing written on the current line yet
  bool blank = false;      // a blank is due before the next character
  // The element whose content is hidden, while one is: its name, how many
  // elements of its name it holds open, and how many of those that open a
  // level of its kind (a list inside a hidden item).
  std::string hidden;
  int hidden_depth = 0;
  bool in_body = false;  // past the head: a <head> now is no head

  void text(char c, std::string& out);
  void put(char c, std::string& out);
  void lineEnd(std::string& out);
  void endTag(std::string& out);
  void endAttribute();
  bool keepsHidden();
  void endHidden();
  void reference(std::string& out);
};
