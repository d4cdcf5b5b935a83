// POLL's progress as a person sees it: on a terminal when POLL takes long,
// and never where a script reads standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

struct Watched {
  int status = -1;
  std::string err;  // what standard error got, terminal or pipe
};

// Runs the program on args in folder with standard error on a new
// pseudo-terminal (or a pipe) and standard input a pipe that gets first, then
// after a pause the rest.
Watched runWatched(const std::string& folder, const std::vector<std::string>& args, bool terminal,
                   const std::string& first, std::chrono::milliseconds pause,
                   const std::string& rest) {
  int err_read = -1;
  int err_write = -1;
  if (terminal) {
    err_read = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (err_read < 0 || ::grantpt(err_read) != 0 || ::unlockpt(err_read) != 0) return {};
    err_write = ::open(::ptsname(err_read), O_RDWR | O_NOCTTY);
  } else {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    err_read = ends[0];
    err_write = ends[1];
  }
  int in[2];
  if (err_write < 0 || ::pipe(in) != 0) return {};
  const std::string binary = POLLDECK_BINARY;
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], 0);
    ::dup2(err_write, 2);
    // The program's input ends only once no one else holds it open.
    ::close(in[1]);
    ::close(err_read);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(err_write);
  Watched watched;
  auto give = [&](const std::string& bytes) {
    return ::write(in[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  };
  EXPECT_TRUE(give(first));
  std::this_thread::sleep_for(pause);
  EXPECT_TRUE(give(rest));
  ::close(in[1]);
  // A terminal says EIO once the program has ended and its side is closed.
  char buffer[4096];
  for (ssize_t n; (n = ::read(err_read, buffer, sizeof buffer)) > 0;)
    watched.err.append(buffer, static_cast<std::size_t>(n));
  ::close(err_read);
  int raw = 0;
  ::waitpid(child, &raw, 0);
  watched.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return watched;
}

}  // namespace

TEST(ProgressProgram, ShownOnATerminalWhenPollTakesLongAndClearedAgain) {
  if (testingWindowsBuild()) GTEST_SKIP() << "a pseudo-terminal is a POSIX thing";
  ScratchDir dir;
  dir.write("PD002.cfg", ageSmokeQuestionnaire("002"));
  const std::vector<std::string> args{"POLL", "./", "out.txt", "NOANSI", "-"};
  const std::string first = "... PD002:AB\n";
  const std::string rest = "... PD002:BA\n";
  const std::string line = "\rPOLL: 1 of 1 files, 26 bytes, ";
  struct Case {
    const char* name;
    bool terminal;
    std::chrono::milliseconds pause;
    bool shown;
  } cases[] = {
      {"a long POLL on a terminal", true, std::chrono::milliseconds(1300), true},
      {"a quick POLL on a terminal", true, std::chrono::milliseconds(0), false},
      {"a long POLL on a pipe", false, std::chrono::milliseconds(1300), false},
  };
  for (const Case& c : cases) {
    Watched watched = runWatched(dir.root, args, c.terminal, first, c.pause, rest);
    EXPECT_EQ(0, watched.status) << c.name;
    if (!c.shown) {
      EXPECT_EQ("", watched.err) << c.name;
      continue;
    }
    // The line, and as many blanks over it, on the line it started on.
    ASSERT_EQ(0u, watched.err.find(line)) << c.name << ": " << watched.err;
    std::size_t width = watched.err.find('\r', 1) - 1;
    EXPECT_EQ(watched.err.substr(0, width + 1) + "\r" + std::string(width, ' ') + "\r", watched.err)
        << c.name;
    EXPECT_EQ(std::string::npos, watched.err.find('\n')) << c.name;
  }
  EXPECT_NE(std::string::npos, dir.read("out.txt").find("Questionnaire PD002: 2 writers"));
}
#endif
