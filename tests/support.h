// Helpers shared by the tests: running Polldeck in-process or as a program,
// and scratch folders with files of our own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct RunResult {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs one command line (without the program's name) through runPolldeck,
// with input as the keyboard.
RunResult runInProcess(const std::vector<std::string>& args, const std::string& input = "");

// Runs the built program in folder with input as its standard input. Console
// text comes back with LF newlines whatever the platform wrote.
// POLLDECK_TEST_BINARY and POLLDECK_TEST_RUNNER (a program such as wine that
// starts it) may name another build of the program.
RunResult runBinary(const std::string& folder, const std::vector<std::string>& args,
                    const std::string& input = "");

// LF newlines turned into CR LF, as Polldeck writes its files.
std::string dos(std::string_view text);

// The banner at the top of every screen and file.
std::string banner();

// A fresh empty folder, removed again with everything in it.
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The folder's path with a trailing separator, as Polldeck wants folders typed.
  std::string path() const;
  std::string file(const std::string& name) const { return path() + name; }
  // Writes bytes exactly as given.
  void write(const std::string& name, const std::string& bytes) const;
  // The file's bytes; "<missing>" when it does not exist.
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

  std::string root;
};

// A path inside the source tree, such as "questionnaires/PD001.cfg".
std::string sourcePath(const std::string& relative);

// Runs one polldeck-check command line (without the program's name) through
// runCheck.
RunResult runCheckInProcess(const std::vector<std::string>& args);

// Runs the built polldeck-check in folder, like runBinary;
// POLLDECK_TEST_CHECK_BINARY may name another build.
RunResult runCheckBinary(const std::string& folder, const std::vector<std::string>& args);
