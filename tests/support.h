// Helpers shared by the tests: running Polldeck in-process or as a program,
// and scratch folders with files of our own.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "exit.h"
#include "terminal.h"

struct RunResult {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// What Polldeck says when the keyboard input ends while it waits for a reply.
extern const char* const kNoMoreInput;

// The message for a questionnaire file that cannot be opened (on the console
// it is printed as a line, so an empty line follows it there).
std::string cantOpenCfg(const std::string& path);

// What a program without a mail reader says of the mail in path, as a line.
std::string mailReadAsText(const std::string& path);

// Runs f, a piece of a run, and returns the status it ended the run with, or
// -1 when it returned.
template <typename F>
int exitStatusOf(F&& f) {
  try {
    f();
  } catch (const ExitRequest& request) {
    return request.status;
  }
  return -1;
}

// Runs one command line (without the program's name) through runPolldeck,
// with input as the keyboard.
RunResult runInProcess(const std::vector<std::string>& args, const std::string& input = "");

// Points the console at string streams for as long as it lives: in holds the
// keyboard input, out and err collect what Polldeck prints.
struct CapturedConsole {
  explicit CapturedConsole(const std::string& input = "");
  ~CapturedConsole();
  CapturedConsole(const CapturedConsole&) = delete;
  CapturedConsole& operator=(const CapturedConsole&) = delete;

  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  std::istream* saved_in;
  std::ostream* saved_out;
  std::ostream* saved_err;
};

// Sets the console's terminal settings for as long as it lives.
struct TerminalAs {
  explicit TerminalAs(TerminalSettings settings) : saved(terminal) { terminal = settings; }
  ~TerminalAs() { terminal = saved; }
  TerminalAs(const TerminalAs&) = delete;
  TerminalAs& operator=(const TerminalAs&) = delete;

  TerminalSettings saved;
};

// Runs the built program in folder with input as its standard input. Console
// text comes back with LF newlines whatever the platform wrote.
// POLLDECK_TEST_BINARY and POLLDECK_TEST_RUNNER (a program such as wine that
// starts it) may name another build of the program.
// Only tests in suites whose names end in "Program" may call it: those are the
// tests that also run against the Windows build, and a call from any other
// suite fails the test.
RunResult runBinary(const std::string& folder, const std::vector<std::string>& args,
                    const std::string& input = "");

// Like runBinary, but input reaches the program through a pipe, as from a
// mail program, rather than as a file.
RunResult runBinaryPiped(const std::string& folder, const std::vector<std::string>& args,
                         const std::string& input);

// Like runBinary, but starts the program at binary, such as a copy of the
// built one that a test placed in a folder of its own.
RunResult runBinaryAt(const std::string& binary, const std::string& folder,
                      const std::vector<std::string>& args, const std::string& input = "");

// Starts the built program once for each args at the same time, each with
// its inputs through a pipe, and returns how each run went once all ended.
// From the same suites as runBinary only.
std::vector<RunResult> runBinariesTogether(const std::string& folder,
                                           const std::vector<std::vector<std::string>>& args,
                                           const std::vector<std::string>& inputs);

// True when runBinary starts a Windows build of the program (polldeck.exe).
bool testingWindowsBuild();

// LF newlines turned into CR LF, as Polldeck writes its files.
std::string dos(std::string_view text);

// The two-question questionnaire (age, smoking) most tests read, with DOS line
// ends and the given three-digit number.
std::string ageSmokeQuestionnaire(const std::string& number);

// The banner at the top of every screen and file.
std::string banner();

// The usage text Polldeck shows with message.
std::string usage(const std::string& message);

// The question screen for question number (counted from 1) of total, up to
// and including the prompt.
std::string questionScreen(int number, int total, const std::string& question,
                           const std::vector<std::string>& answers);

// The control characters Polldeck itself writes in a place: the colour
// escapes of the ANSI style around a question's line, and the form feed that
// starts a question screen (with the newline and the banner after it).
enum OwnControls { kNoOwnControls = 0, kAnsiQuestions = 1, kScreens = 2 };

// What in output is a control character that Polldeck did not put there
// itself: an ESC, a C1 control as UTF-8 writes it (C2 80 to C2 9F), any other
// C0 control than a newline or the CR of a CR LF, or DEL. Empty when there is
// none; otherwise where it stands and what surrounds it.
std::string foreignControl(const std::string& output, int own = kNoOwnControls);

// A fresh empty folder, removed again with everything in it.
struct ScratchDir {
  ScratchDir();
  // The same inside base, such as a folder held in memory.
  explicit ScratchDir(const std::string& base);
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

// Runs the built polldeck-check in folder, like runBinary and from the same
// suites only; POLLDECK_TEST_CHECK_BINARY may name another build.
RunResult runCheckBinary(const std::string& folder, const std::vector<std::string>& args);

#ifndef _WIN32
#include <sys/resource.h>

// While it lives, files this process writes may grow to only limit bytes, so
// that writing one fails halfway as on a full disk (and does not kill the
// process).
struct SmallFileLimit {
  explicit SmallFileLimit(rlim_t limit = 64);
  ~SmallFileLimit();
  SmallFileLimit(const SmallFileLimit&) = delete;
  SmallFileLimit& operator=(const SmallFileLimit&) = delete;

  rlimit saved;
  void (*saved_handler)(int);
};
#endif
