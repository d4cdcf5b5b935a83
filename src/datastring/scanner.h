// Searching a message for both datastring formats in one pass, as fast as the
// memory can deliver the message's bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "datastring/datastring.h"

// What one pass over a message file found: for each format, the text of the
// last qualifying line from its marker on (cut to a bounded length).
struct MessageScan {
  bool opened = false;
  std::string failure;   // what to say when the file could not be read
  bool refused = false;  // because it is of a kind that cannot be read here
  bool found = false;    // "... PD" and three digits
  std::string text;
  bool found100 = false;  // "... Polldeck1.00:"
  std::string text100;
};

// Takes a message block by block, as stored in its file, and remembers for each
// format the first qualifying marker of the last line that holds one. Its text
// is every CR dropped and nothing from the first Ctrl-Z on; a marker may
// straddle blocks. Besides the remembered texts it holds a few dozen
// characters of the message, and a piece of clean_block characters once a
// block needs its CRs dropped, however long the message's lines are.
struct MarkerScanner {
  // Takes the next block. False once a Ctrl-Z has ended the text, so that later
  // blocks need not be read.
  bool feed(std::string_view stored);
  // Goes on with the text of another message of the same file, as on a new
  // line: a Ctrl-Z that ended the text so far ends no more than that.
  void nextMessage();
  // Ends the message (its last line counts without a newline too) and puts
  // what was found into scan.
  void finish(MessageScan& scan);

  // How much of a block is cleaned of CRs at a time, from its first CR on.
  std::size_t clean_block = std::size_t{1} << 16;

  // For tests only: when above 0, the search uses vectors of at most this many
  // bytes (1: none), so that each width the processor offers can be tried.
  static inline int vector_bytes = 0;
  // The widest vectors, in bytes, that the search can use on this processor.
  static int widestVectors();

  // With every_line set, each qualifying line is also kept in lines, in the
  // order of the message, as soon as it has ended: its format (0 current, 1
  // version 1.00) and its text from the marker on. The caller takes them out
  // after each block, so they take little memory.
  struct Line {
    int format;
    std::string text;
  };
  bool every_line = false;
  std::vector<Line> lines;

  struct Format {
    Format(std::string_view m, std::size_t d) : marker(m), digits(d) {}
    std::string_view marker;
    std::size_t digits;  // decimal digits that must follow the marker
    bool found = false;
    std::string text;           // from the marker of the last qualifying line on
    bool line_open = false;     // that line goes on: later markers in it do not count
    bool growing = false;       // the text takes the line's next characters
    std::size_t grow_from = 0;  // where they start in the piece at hand
  };
  Format formats[2] = {{kMarker, 3}, {kMarker100, 0}};
  std::string tail;   // the end of the text so far, which the next block decides
  std::string joint;  // the tail followed by the start of the next piece
  std::string clean;  // a piece of a block with its CRs dropped
  bool ended = false;

  std::size_t take(const char* text, std::size_t n);
  std::size_t search(const char* s, std::size_t from, std::size_t limit, std::size_t len);
  std::size_t searchEvents(const char* s, std::size_t at, std::size_t limit, std::size_t len);
  std::size_t lineEnd(const char* s, std::size_t at, std::size_t limit) const;
  bool takeEvent(const char* s, std::size_t event);
  void startLine(Format& f, std::size_t at);
  void grow(Format& f, const char* s, std::size_t to);
  void endLines(const char* s, std::size_t at);
  void closeLine(const Format& f);
};
