/*
 * Gives tests two routes to a status with its output and error text. The in-process route swaps
 * the global console stream pointers for string streams and calls the entry function directly; the
 * other builds a shell command, passes the streams through files in a ScratchDir and reads them
 * back once the command ends. Both return a RunResult, which tests can compare with the expected
 * texts built further down or scan with foreignControl. The classes undo in their destructors what
 * their constructors changed, so scope decides how long a change lasts.
 */
#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "checker/check.h"
#include "command.h"
#include "polldeck.h"

#ifndef _WIN32
#include <sys/wait.h>

#include <csignal>
#endif

namespace fs = std::filesystem;

// The old pointers are saved in the initialiser list, before the body redirects them. Nested
// captures must end in reverse order, as scopes do, or an outer stream would be restored too
// early.
CapturedConsole::CapturedConsole(const std::string& input)
    : in(input), saved_in(con_in), saved_out(con_out), saved_err(con_err) {
  con_in = &in;
  con_out = &out;
  con_err = &err;
}

CapturedConsole::~CapturedConsole() {
  con_in = saved_in;
  con_out = saved_out;
  con_err = saved_err;
}

RunResult runInProcess(const std::vector<std::string>& args, const std::string& input) {
  // Holds pointers into the strings of args, so args must stay alive and unchanged until the run
  // returns. The program's name comes first and is counted in the size.
  std::vector<const char*> argv{"polldeck"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  CapturedConsole console(input);
  RunResult result;
  result.status = runPolldeck(static_cast<int>(argv.size()), argv.data());
  // The text is copied out here because the streams die with console when the function returns.
  result.out = console.out.str();
  result.err = console.err.str();
  return result;
}

RunResult runCheckInProcess(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"polldeck-check"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  CapturedConsole console;
  RunResult result;
  result.status = runCheck(static_cast<int>(argv.size()), argv.data());
  result.out = console.out.str();
  result.err = console.err.str();
  return result;
}

namespace {

// Makes word a single shell argument. Within single quotes only a quote needs care: it closes the
// string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string quote(const std::string& word) {
  std::string q = "'";
  for (char c : word) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

// Binary mode keeps CR bytes that a text read on Windows would drop. A file that cannot be opened
// gives an empty string, which is why ScratchDir::read tests for existence first.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Drops a CR only when an LF follows directly, so "a\r\r\n" becomes "a\r\n" and a lone CR stays
// visible to the tests.
std::string withoutCR(std::string text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
  return plain;
}

std::string envOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset.
  return value && *value ? value : fallback;
}

}  // namespace

namespace {

// The Wine run picks the program tests by their suite's name, so a program
// test in another suite would silently never meet the Windows build.
bool inProgramSuite() {
  // Outside a running test this is null; the suite name is then empty and the answer is false.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string_view suite = test ? test->test_suite_name() : "";
  std::string_view ending = "Program";
  return suite.size() >= ending.size() && suite.substr(suite.size() - ending.size()) == ending;
}

std::string programPath() { return envOr("POLLDECK_TEST_BINARY", POLLDECK_BINARY); }

}  // namespace

bool testingWindowsBuild() {
  std::string path = programPath();
  // The size test comes first because size() - 4 would wrap round on a shorter path. The
  // comparison is case-sensitive.
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".exe") == 0;
}

namespace {

RunResult runProgram(const std::string& binary, const std::string& folder,
                     const std::vector<std::string>& args, const std::string& input,
                     bool piped = false) {
  // The stream files live in a folder of their own, so the run's folder holds nothing the test did
  // not put there.
  ScratchDir io;
  io.write("stdin", input);
  // If cd fails, && keeps the program from starting; its output files are then not created and
  // read back as "<missing>".
  std::string command = "cd " + quote(folder) + " && ";
  if (piped) command += "cat " + quote(io.file("stdin")) + " | ";
  std::string runner = envOr("POLLDECK_TEST_RUNNER", "");
  // The runner is left unquoted, so the shell splits it into a command and its arguments.
  if (!runner.empty()) command += runner + " ";
  command += quote(binary);
  for (const std::string& a : args) command += " " + quote(a);
  if (!piped) command += " <" + quote(io.file("stdin"));
  command += " >" + quote(io.file("stdout")) + " 2>" + quote(io.file("stderr"));
  int raw = std::system(command.c_str());
  RunResult result;
#ifdef _WIN32
  result.status = raw;
#else
  // system() returns an encoded wait status here, not the exit code. The shell's exit code is that
  // of its last command, so in a pipe it is the program's and not cat's.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  result.out = withoutCR(io.read("stdout"));
  result.err = withoutCR(io.read("stderr"));
  return result;
}

}  // namespace

RunResult runBinary(const std::string& folder, const std::vector<std::string>& args,
                    const std::string& input) {
  // ADD_FAILURE marks the test as failed but does not stop it, so the run below still takes place.
  if (!inProgramSuite())
    ADD_FAILURE() << "runBinary called from a suite whose name does not end in \"Program\"";
  return runProgram(programPath(), folder, args, input);
}

RunResult runBinaryPiped(const std::string& folder, const std::vector<std::string>& args,
                         const std::string& input) {
  if (!inProgramSuite())
    ADD_FAILURE() << "runBinaryPiped called from a suite whose name does not end in \"Program\"";
  return runProgram(programPath(), folder, args, input, true);
}

RunResult runBinaryAt(const std::string& binary, const std::string& folder,
                      const std::vector<std::string>& args, const std::string& input) {
  if (!inProgramSuite())
    ADD_FAILURE() << "runBinaryAt called from a suite whose name does not end in \"Program\"";
  return runProgram(binary, folder, args, input);
}

std::vector<RunResult> runBinariesTogether(const std::string& folder,
                                           const std::vector<std::vector<std::string>>& args,
                                           const std::vector<std::string>& inputs) {
  if (!inProgramSuite())
    ADD_FAILURE() << "runBinariesTogether called from a suite whose name does not end in "
                     "\"Program\"";
  ScratchDir io;
  std::string runner = envOr("POLLDECK_TEST_RUNNER", "");
  // An && would tie cd to the first background group alone; as a command of its own it moves the
  // shell that starts every group.
  std::string command = "cd " + quote(folder) + " || exit 1; ";
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string n = std::to_string(i);
    // Each run's files carry its index, so runs do not overwrite each other's. A run without an
    // entry in inputs gets empty input.
    io.write("stdin" + n, i < inputs.size() ? inputs[i] : "");
    command += "{ cat " + quote(io.file("stdin" + n)) + " | ";
    if (!runner.empty()) command += runner + " ";
    command += quote(programPath());
    for (const std::string& a : args[i]) command += " " + quote(a);
    // A plain wait does not report how each job ended, so every group writes its program's exit
    // code to a file.
    command += " >" + quote(io.file("stdout" + n)) + " 2>" + quote(io.file("stderr" + n)) +
               "; echo $? >" + quote(io.file("status" + n)) + "; } & ";
  }
  command += "wait";
  std::system(command.c_str());
  std::vector<RunResult> results(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string n = std::to_string(i);
    std::string status = io.read("status" + n);
    // A status file that was never written, as when cd failed, gives -1. atoi stops at the newline
    // echo adds.
    results[i].status = status == "<missing>" ? -1 : std::atoi(status.c_str());
    results[i].out = withoutCR(io.read("stdout" + n));
    results[i].err = withoutCR(io.read("stderr" + n));
  }
  return results;
}

RunResult runCheckBinary(const std::string& folder, const std::vector<std::string>& args) {
  if (!inProgramSuite())
    ADD_FAILURE() << "runCheckBinary called from a suite whose name does not end in \"Program\"";
  return runProgram(envOr("POLLDECK_TEST_CHECK_BINARY", POLLDECK_CHECK_BINARY), folder, args, "");
}

namespace {

std::string around(const std::string& text, std::size_t at) {
  // Shows up to 40 bytes, starting 20 before at, or at the start of the text when at is smaller
  // than 20.
  std::size_t from = at < 20 ? 0 : at - 20;
  std::string shown;
  for (char c : text.substr(from, 40)) {
    unsigned char u = static_cast<unsigned char>(c);
    shown += u >= 32 && u < 127 ? std::string(1, c) : "\\x" + std::to_string(u);
  }
  return "at " + std::to_string(at) + ": " + shown;
}

// Where the line that starts at start ends, before its CR LF or LF.
std::size_t lineEnd(const std::string& text, std::size_t start) {
  std::size_t end = text.find('\n', start);
  if (end == std::string::npos) end = text.size();
  // For "ab\r\n" from 0 the LF is at 3 and the result is 2. The end > start test keeps the look
  // back within this line.
  return end > start && text[end - 1] == '\r' ? end - 1 : end;
}

}  // namespace

std::string foreignControl(const std::string& output, int own) {
  const std::string green = "\x1b[32m", reset = "\x1b[0m";
  const std::string screen = std::string("\f\n") + PD_SIGN;
  // Index of the one reset that the last accepted green line may still use; npos while there is
  // none.
  std::size_t allowed_reset = std::string::npos;
  for (std::size_t i = 0; i < output.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(output[i]);
    bool line_start = i == 0 || output[i - 1] == '\n';
    if (c == 0x1b && i == allowed_reset) {
      // Skips all but one byte of the sequence, as the loop's own ++i takes the last. The other
      // skips below do the same.
      i += reset.size() - 1;
    } else if (c == 0x1b && (own & kAnsiQuestions) && line_start &&
               output.compare(i, green.size(), green) == 0) {
      std::size_t end = lineEnd(output, i);
      // The reset must fit after the green sequence; this also keeps end - reset.size() from
      // reaching back into it.
      if (end < i + green.size() + reset.size() ||
          output.compare(end - reset.size(), reset.size(), reset) != 0)
        return "a colour that is not closed at its line's end " + around(output, i);
      // Only the closing reset is excused. The text between is still scanned, so another ESC
      // inside the question is reported.
      allowed_reset = end - reset.size();
      i += green.size() - 1;
    } else if (c == '\f' && (own & kScreens) && output.compare(i, screen.size(), screen) == 0) {
      i += screen.size() - 1;
    } else if (c == '\r' && i + 1 < output.size() && output[i + 1] == '\n') {
    } else if (c == 0xC2 && i + 1 < output.size() &&
               (static_cast<unsigned char>(output[i + 1]) & 0xE0) == 0x80) {
      // The mask 0xE0 leaves 0x80 for the bytes 80 to 9F only: C2 9B is reported, while C2 A0, a
      // printable character's encoding, passes, and so does a 9B without C2 before it.
      return "a C1 control " + around(output, i);
    } else if ((c < 32 && c != '\n') || c == 127) {
      // An ESC, form feed or CR that no branch above accepted ends up here, and a tab counts as
      // foreign too.
      return "a control character " + around(output, i);
    }
  }
  return "";
}

const char* const kNoMoreInput = "No more input; Polldeck stops.\n";

std::string mailReadAsText(const std::string& path) {
  return path +
         " is Internet mail; this Polldeck has no mail reader (polldeck-mail.so), so it is read "
         "as plain text: the result may be wrong\n";
}

std::string cantOpenCfg(const std::string& path) {
  return "Can't open \"" + path +
         "\"...\nAre you sure you've installed a cfg file for this PD-string?...\n";
}

// Expects LF-only text: a CR LF already present would become CR CR LF.
std::string dos(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string banner() { return PD_SIGN; }

std::string ageSmokeQuestionnaire(const std::string& number) {
  return "/" + number +
         "/002/0006@\r\n"
         "What is your age?\r\nUnder 20\r\n20 or over\r\n@\r\n"
         "Do you smoke?\r\nYes\r\nNo\r\n@\r\n";
}

std::string usage(const std::string& message) {
  return "-+- Polldeck v1.20 -+- Written by the Polldeck developers -+-\n" + message +
         "\n"
         "Polldeck MAKE <CFGfile> <output file>\n"
         "or...\n"
         "Polldeck READ <CFGfile dir> <inputfile> <outputfile> <ANSI|NOANSI|MAIL>\n"
         "or...\n"
         "Polldeck EDIT <CFGfile dir> <file with PD-string>\n"
         "or...\n"
         "Polldeck POLL <CFGfile dir> <outputfile> <ANSI|NOANSI|MAIL|HTML|CSV> <message "
         "file>...\n\n";
}

std::string questionScreen(int number, int total, const std::string& question,
                           const std::vector<std::string>& answers) {
  std::string screen = "\f\n" + banner() + "Question " + std::to_string(number) + " of " +
                       std::to_string(total) + "\n~~~~~~~~~~~~~~~~~\n" + question + "\n\n";
  for (std::size_t n = 0; n < answers.size(); ++n)
    screen += (n < 10 ? " " : "") + std::to_string(n) + " -> " + answers[n] + "\n";
  // Answers count from 0, so two of them give "0 - 1". The cast to int comes before the
  // subtraction, which would wrap round for an empty list.
  return screen + "\nPlease answer with 0 - " +
         std::to_string(static_cast<int>(answers.size()) - 1) + ": ";
}

ScratchDir::ScratchDir() : ScratchDir(fs::temp_directory_path().string()) {}

ScratchDir::ScratchDir(const std::string& base) {
  std::random_device rd;
  for (;;) {
    fs::path candidate = fs::path(base) / ("polldeck-test-" + std::to_string(rd()));
    // create_directory returns false when the folder already exists, and another number is drawn;
    // a real error, such as a missing base, throws and ends the loop.
    if (fs::create_directory(candidate)) {
      root = candidate.string();
      break;
    }
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  fs::remove_all(root, ec);
}

std::string ScratchDir::path() const { return root + "/"; }

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
  // Replaces an existing file. A name with a subfolder, such as "q/PD001.cfg", needs that
  // subfolder to exist, since opening a stream creates no folders.
  std::ofstream out(fs::path(root) / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ScratchDir::read(const std::string& name) const {
  fs::path p = fs::path(root) / name;
  if (!fs::exists(p)) return "<missing>";
  return slurp(p);
}

bool ScratchDir::exists(const std::string& name) const { return fs::exists(fs::path(root) / name); }

std::string sourcePath(const std::string& relative) {
  return std::string(POLLDECK_SOURCE_DIR) + "/" + relative;
}

#ifndef _WIN32
SmallFileLimit::SmallFileLimit(rlim_t limit) {
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered; the hard limit stays, so the destructor may raise the soft one
  // again.
  small.rlim_cur = limit;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // By default SIGXFSZ ends the process; once ignored, the write past the limit fails with an
  // error instead.
  saved_handler = std::signal(SIGXFSZ, SIG_IGN);
}

SmallFileLimit::~SmallFileLimit() {
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, saved_handler);
}
#endif
