#include "interview/keyboard.h"

#include <climits>
#include <istream>
#include <ostream>

#include "command.h"
#include "polldeck.h"

bool readKeyboardLine(std::string& line) {
  con_out->flush();
  line.clear();
  if (!std::getline(*con_in, line) && line.empty()) return false;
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
  if (con_in->get() == std::char_traits<char>::eof()) stopAtEndOfInput();
}

int readNumberOrStop() {
  std::string line;
  do {
    line = readLineOrStop();
  } while (line.empty() || line[0] < '0' || line[0] > '9');
  long long value = 0;
  for (std::size_t i = 0; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    value = value * 10 + (line[i] - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

void stopAtEndOfInput() {
  printErrorLine("No more input; Polldeck stops.");
  cleanExit(1);
}
