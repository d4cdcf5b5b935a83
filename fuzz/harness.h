// What the fuzz harnesses share: a private scratch folder, files of raw bytes,
// a console that reads given keyboard bytes, and a way to fail loudly.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// The scratch folder with a trailing separator, as Polldeck wants folders
// typed. Made on first use, removed when the process ends.
const std::string& scratch();

void writeBytes(const std::string& path, std::string_view bytes);
// The file's bytes, or "<missing>" when there is no such file.
std::string readBytes(const std::string& path);
void removeFile(const std::string& path);

// LF newlines as CR LF, the way Polldeck writes its files.
std::string dos(std::string_view text);

// Runs one command line (without the program's name) through runPolldeck with
// keyboard as the input; the console text is kept in out and err.
struct Run {
  int status = -1;
  std::string out;
  std::string err;
};
Run runCommand(const std::vector<std::string>& args, std::string_view keyboard = {});

// Reports a broken expectation with what the run left behind and aborts, so
// libFuzzer keeps the input.
[[noreturn]] void fail(const std::string& what, const Run& run = {});
