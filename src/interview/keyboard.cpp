#include "interview/keyboard.h"

#include <climits>
#include <istream>
#include <limits>
#include <ostream>

#include "exit.h"
#include "polldeck.h"

namespace {

using Traits = std::char_traits<char>;

// Replies may be lines of any length, but only their start matters: the rest
// is read and dropped, so a runaway line cannot use up memory.
constexpr std::size_t kKeptLength = 256;

bool isDigit(Traits::int_type c) { return c >= '0' && c <= '9'; }

// Drops the rest of the line whose latest character, already read, is c.
void dropRestOfLine(Traits::int_type c) {
  if (c != '\n' && c != Traits::eof())
    con_in->ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

}  // namespace

bool readKeyboardLine(std::string& line) {
  con_out->flush();
  line.clear();
  Traits::int_type c = con_in->get();
  if (c == Traits::eof()) return false;
  for (; c != '\n' && c != Traits::eof() && line.size() < kKeptLength; c = con_in->get())
    line.push_back(Traits::to_char_type(c));
  dropRestOfLine(c);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::string readLineOrStop() {
  std::string line;
  if (!readKeyboardLine(line)) stopAtEndOfInput();
  return line;
}

void readCharOrStop() {
  con_out->flush();
  if (con_in->get() == Traits::eof()) stopAtEndOfInput();
}

int readNumberOrStop() {
  con_out->flush();
  for (;;) {
    Traits::int_type c = con_in->get();
    if (c == Traits::eof()) stopAtEndOfInput();
    if (isDigit(c)) {
      // Every digit is read, however many there are; the value stops growing
      // once it is past any int.
      long long value = 0;
      for (; isDigit(c); c = con_in->get())
        if (value <= INT_MAX) value = value * 10 + (c - '0');
      dropRestOfLine(c);
      return value > INT_MAX ? INT_MAX : static_cast<int>(value);
    }
    dropRestOfLine(c);
  }
}

void stopAtEndOfInput() {
  // The screen waits on an unfinished prompt line; end it so the notice
  // stands on a line of its own.
  *con_out << '\n' << std::flush;
  printErrorLine("No more input; Polldeck stops.");
  cleanExit(1);
}
