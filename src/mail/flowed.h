// format=flowed text (RFC 3676) joined into the lines its reader sees.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Takes flowed text piece by piece, however it is cut, and gives its lines: a
// line that ends in a blank (a flowed line) goes on in the next line when that
// has the same quote depth, without that blank when DelSp=yes; the
// space-stuffing blank after the quote marks is dropped, and the signature
// separator "-- " stays a line of its own. Quoted lines come out with their
// quote marks (64 at most) and one blank after them. CRs are dropped; a line
// of any length takes no more memory than a short one.
struct FlowedText {
  explicit FlowedText(bool delsp) : delsp(delsp) {}
  // Appends the text of the next piece to out.
  void take(std::string_view flowed, std::string& out);
  // Ends the text: a blank held back at its end is written.
  void finish(std::string& out);

  bool delsp;
  bool at_start = true;          // the quote marks of a line are being counted
  bool stuffing = false;         // a blank here is the line's space-stuffing
  bool joining = false;          // the line before was flowed: this one goes on with it
  std::size_t depth = 0;         // the quote depth of the line
  std::size_t flowed_depth = 0;  // of the flowed line before
  bool held = false;             // the run's last blank, held back: it may end the line
  std::size_t blanks = 0;        // how long the run of blanks is
  int separator = 0;             // how much of "--" the line is so far; -1 when more

  void startContent(std::string& out);
  void endLine(std::string& out);
};
