// A message typed at a terminal: READ and POLL say that they read it from the
// keyboard, and how to end it, instead of waiting without a word.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

const char* const kHint =
    "Reading the message from the keyboard: end it with Ctrl-D at the start of a line.\n";

struct TerminalRun {
  int status = -1;
  std::string out;
  std::string err_before_input;  // standard error before anything was typed
  std::string err;               // all of standard error
};

// Reads what fd holds within timeout_ms, until it ends or until want is
// complete (want empty: until the end).
std::string readFor(int fd, int timeout_ms, std::size_t want = 0) {
  std::string got;
  char buf[4096];
  while (want == 0 || got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) break;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// Starts the native program in folder with a pseudo-terminal as its standard
// input and pipes as its standard output and error, waits for what it says
// before any input, then types typed and Ctrl-D at the start of a line.
TerminalRun runAtTerminal(const std::string& folder, const std::vector<std::string>& args,
                          const std::string& typed) {
  TerminalRun run;
  int master = -1;
  int slave = -1;
  int out[2];
  int err[2];
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || ::pipe(out) != 0 ||
      ::pipe(err) != 0) {
    ADD_FAILURE() << "no pseudo-terminal or pipe";
    return run;
  }
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(slave, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {master, slave, out[0], out[1], err[0], err[1]}) ::close(fd);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(POLLDECK_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(POLLDECK_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(slave);
  ::close(out[1]);
  ::close(err[1]);
  // The hint comes before the program waits for the keyboard; a program that
  // says nothing is given a second to say it.
  run.err_before_input = readFor(err[0], 1000, std::string(kHint).size());
  std::string keys = typed + "\x04";
  if (::write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
    ADD_FAILURE() << "could not type the message";
  // Standard output ends when the program does, which a program that missed
  // the end of the input never would.
  run.out = readFor(out[0], 5000);
  run.err = run.err_before_input + readFor(err[0], 1000);
  int raw = 0;
  for (int tries = 0; tries < 20 && ::waitpid(child, &raw, WNOHANG) == 0; ++tries) ::usleep(100000);
  if (::waitpid(child, &raw, WNOHANG) == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &raw, 0);
  }
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  for (int fd : {master, out[0], err[0]}) ::close(fd);
  return run;
}

}  // namespace

TEST(KeyboardHint, ReadAndPollSayHowToEndAMessageTypedAtATerminal) {
  ScratchDir dir;
  dir.write("PD002.cfg", ageSmokeQuestionnaire("002"));
  dir.write("a.txt", "... PD002:AB\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;  // a telling piece of standard output
  } cases[] = {
      {{"READ", "./", "-", "-", "NOANSI"}, "What is your age?\n20 or over\n"},
      {{"read", "./", "-", "out.txt", "ANSI"}, ""},
      {{"POLL", "./", "-", "CSV", "a.txt", "-"}, "PD002,1,What is your age?,1,20 or over,1\n"},
  };
  for (const Case& c : cases) {
    TerminalRun r = runAtTerminal(dir.root, c.args, "Hi,\n... PD002:BA\n");
    EXPECT_EQ(0, r.status) << c.args[0] << " " << c.args[2] << ": " << r.err;
    EXPECT_EQ(kHint, r.err_before_input) << c.args[0];
    EXPECT_EQ(kHint, r.err) << c.args[0];
    EXPECT_NE(std::string::npos, r.out.find(c.out)) << c.args[0] << ": " << r.out;
  }
  EXPECT_NE(std::string::npos, dir.read("out.txt").find("20 or over\r\n"));
  // A message read from a file is not typed: nothing is said, though standard
  // input is a terminal.
  TerminalRun file = runAtTerminal(dir.root, {"READ", "./", "a.txt", "-", "NOANSI"}, "");
  EXPECT_EQ(0, file.status);
  EXPECT_EQ("", file.err);
}

#endif
