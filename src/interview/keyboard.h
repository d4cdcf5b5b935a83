// Keyboard input for the interactive screens.
#pragma once

#include <string>

// Reads one line from the keyboard, without its newline or a trailing CR; only
// the first 256 characters of a longer line are kept.
// False at the end of input; a last line without a newline still counts.
bool readKeyboardLine(std::string& line);

// Reads one line and ends the run when the input has ended.
std::string readLineOrStop();

// Reads one character and ends the run when the input has ended.
void readCharOrStop();

// Reads lines until one begins with a digit and returns its leading decimal
// number; a number too large for an int comes back as INT_MAX. Ends the run
// when the input ends first.
int readNumberOrStop();

// Reports that the keyboard input has ended and ends the run with status 1.
[[noreturn]] void stopAtEndOfInput();
