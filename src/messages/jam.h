// JAM message bases: NAME.jhr holds the messages' headers, NAME.jdt their
// texts, NAME.jdx an index into the headers that the reading does not need.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "messages/base.h"

// Bytes that can be read from any place, as a base's text file is.
struct PlacedBytes {
  std::uint64_t size = 0;
  // Appends the n bytes from at to into; they lie within size. False when
  // they cannot be read.
  std::function<bool(std::uint64_t at, std::size_t n, std::string& into)> read;
};

// The base that path names: NAME, NAME.jhr, NAME.jdt, NAME.jdx or NAME.jlr
// (their letters in either case) where NAME.jhr is there. False when path
// names no JAM base; header and text are then left as they were.
bool jamBaseOf(const std::string& path, std::string& header, std::string& text);

// Hands sink every message of the base whose header file's bytes headers
// gives, in the order they were written, with texts from text; a message
// marked deleted is passed over. text is null when the text file is missing:
// every message with text is then left out as damaged.
void readJam(NextBlock headers, const PlacedBytes* text, const BaseSink& sink,
             BaseReading& reading);
