// The datastrings in a text a person reads (a web page's texts, one after
// another), each where it stands, so that a reader's page can mark them. Each
// line is searched as READ searches a message of that one line.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "datastring/datastring.h"

struct Mark {
  std::size_t line = 0;    // counted from 0
  std::size_t column = 0;  // where the marker starts, in UTF-16 code units
  std::size_t length = 0;  // of the prefix and answer string, in UTF-16 code units
  Datastring datastring;
  // The line quotes another message: its first character other than a blank
  // or a tab is '>', as mail and list archives quote.
  bool quoted = false;
};

// The datastring of each line of text (UTF-8, lines ended by LF) that holds
// one, in order.
std::vector<Mark> findMarks(std::string_view text);
