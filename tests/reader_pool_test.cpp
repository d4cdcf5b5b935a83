// The readers' pool: however a reader ends before it gave its results, the
// run ends at once with status 1 and a message naming the file it read, and
// no reader is left behind.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "polldeck.h"
#include "readers/pool.h"
#include "support.h"

namespace {

// The processes this one has started and not yet waited for.
std::vector<int> ownChildren() {
  std::string self = std::to_string(::getpid());
  std::ifstream list("/proc/" + self + "/task/" + self + "/children");
  std::vector<int> children;
  for (int child; list >> child;) children.push_back(child);
  return children;
}

// The run's output file in a scratch folder of its own, for as long as it
// lives; the name the tests had before comes back afterwards.
struct ScratchOutFile {
  ScratchDir dir;
  std::string saved = out_file_name;
  ScratchOutFile() { out_file_name = dir.file("out.txt"); }
  ~ScratchOutFile() { out_file_name = saved; }
};

// What a run with four readers over the jobs "a.txt" to "z.txt" and then
// many more ends with, when the reader of "d.txt" does what dies says.
struct PoolRun {
  int status = -1;
  std::string err;
  std::vector<std::string> taken;
};

PoolRun runDying(const std::function<void()>& dies) {
  PoolRun run;
  ScratchOutFile out;
  {
    CapturedConsole console;
    run.status = exitStatusOf([&] {
      Pool pool(
          4,
          [&dies](const std::string& job) {
            if (job == "d.txt") dies();
            return job;
          },
          [&run](std::string& result) { run.taken.push_back(result); },
          [](const std::string& job) { return job; });
      for (char c = 'a'; c <= 'z'; ++c) pool.give(std::string(1, c) + ".txt");
      for (int i = 0; i < 200; ++i) pool.giveSmall("more.txt");
      pool.finish();
      pool.end();
    });
    run.err = console.err.str();
  }
  return run;
}

bool isSigned(const std::vector<std::string>& taken, const std::string& job) {
  for (const std::string& t : taken)
    if (t == job) return true;
  return false;
}

}  // namespace

TEST(PollReaderDeath, EndsTheRunNamingTheFile) {
  if (!std::filesystem::exists("/proc/self/task")) GTEST_SKIP() << "needs /proc";
  struct Case {
    const char* what;
    std::function<void()> dies;
    std::string err;
  } cases[] = {
      {"killed", [] { ::raise(SIGKILL); },
       "Can't read \"d.txt\": its reader was ended by signal 9 (Killed)...\n\n"},
      {"ended from outside", [] { ::raise(SIGTERM); },
       "Can't read \"d.txt\": its reader was ended by signal 15 (Terminated)...\n\n"},
      // As a crash ends a process that does not catch it (a sanitizer would).
      {"a crash",
       [] {
         ::signal(SIGSEGV, SIG_DFL);
         ::raise(SIGSEGV);
       },
       "Can't read \"d.txt\": its reader was ended by signal 11 (Segmentation fault)...\n\n"},
      {"an exit with a status", [] { ::_exit(3); },
       "Can't read \"d.txt\": its reader ended with status 3...\n\n"},
      {"an end without its last result", [] { ::_exit(0); },
       "Can't read \"d.txt\": its reader ended before it was done...\n\n"},
      {"an exception", [] { throw std::out_of_range("no such place"); },
       "Can't read \"d.txt\": its reader ended with status 1...\n\n"},
      // It said why on the error console itself: nothing more is said.
      {"a reader that said why", [] { ::_exit(kReaderSaidWhy); }, ""},
  };
  for (const Case& c : cases) {
    auto started = std::chrono::steady_clock::now();
    PoolRun run = runDying(c.dies);
    EXPECT_EQ(1, run.status) << c.what;
    EXPECT_EQ(c.err, run.err) << c.what;
    // Nothing after the dead reader's job counts; nothing is waited for.
    EXPECT_FALSE(isSigned(run.taken, "d.txt")) << c.what;
    EXPECT_FALSE(isSigned(run.taken, "z.txt")) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.what;
    EXPECT_EQ(std::vector<int>{}, ownChildren()) << c.what << ": readers left behind";
  }
}

// A reader out of memory says so itself, in the program's words, and the run
// ends with status 1.
TEST(PollReaderDeath, OutOfMemorySaysSo) {
  if (!std::filesystem::exists("/proc/self/task")) GTEST_SKIP() << "needs /proc";
  ScratchDir dir;
  // The reader writes on the error console as the system has it.
  int saved = ::dup(2);
  int said = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(said, 0);
  ::dup2(said, 2);
  PoolRun run = runDying([] { throw std::bad_alloc(); });
  ::dup2(saved, 2);
  ::close(saved);
  ::close(said);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(0u, dir.read("err").rfind("Not enough memory, Polldeck needs atleast ", 0))
      << dir.read("err");
  EXPECT_EQ(std::vector<int>{}, ownChildren());
}

// A reader that dies after its last result, before the pool is ended, still
// ends the run: it was not asked to end. The message names the last file it
// was given, also when a job that reads none ("Z" here) came after it.
TEST(PollReaderDeath, AnIdleReaderThatDiesIsMet) {
  if (!std::filesystem::exists("/proc/self/task")) GTEST_SKIP() << "needs /proc";
  for (int signal_number : {SIGKILL, SIGTERM}) {
    CapturedConsole console;
    ScratchOutFile out;
    int status = exitStatusOf([&] {
      Pool pool(
          1, [](const std::string& job) { return job; }, [](std::string&) {},
          [](const std::string& job) { return job == "Z" ? "" : job; });
      pool.give("a.txt");
      pool.give("Z");
      pool.finish();
      std::vector<int> readers = ownChildren();
      ASSERT_EQ(1u, readers.size());
      ::kill(readers[0], signal_number);
      pool.end();
    });
    EXPECT_EQ(1, status) << signal_number;
    EXPECT_EQ(0u,
              console.err.str().rfind("Can't read \"a.txt\": its reader was ended by signal ", 0))
        << console.err.str();
    EXPECT_EQ(std::vector<int>{}, ownChildren());
  }
}

// Readers that end as asked end the run with nothing said: those at work when
// enough has been read are killed on purpose.
TEST(PollReaderDeath, ReadersEndedOnPurposeAreNoDeath) {
  if (!std::filesystem::exists("/proc/self/task")) GTEST_SKIP() << "needs /proc";
  CapturedConsole console;
  int taken = 0;
  int status = exitStatusOf([&] {
    Pool pool(
        3,
        [](const std::string& job) {
          if (job != "a.txt") ::pause();
          return job;
        },
        [&taken](std::string&) { ++taken; }, [](const std::string& job) { return job; });
    for (const char* job : {"a.txt", "b.txt", "c.txt", "d.txt"}) pool.give(job);
    pool.finishUnless([&taken] { return taken == 1; });
    pool.end();
  });
  EXPECT_EQ(-1, status);
  EXPECT_EQ(1, taken);
  EXPECT_EQ("", console.err.str());
  EXPECT_EQ(std::vector<int>{}, ownChildren());
}

// The readers asked for read side by side, and no more are started: a job
// given while the others work goes to a reader of its own. Each job here marks
// its reader and waits (5 s at most) until as many readers are marked as were
// asked for, so that jobs given to one reader in turn see only that one.
TEST(PollReaders, AsManyAsAskedReadSideBySide) {
  if (!std::filesystem::exists("/proc/self/task")) GTEST_SKIP() << "needs /proc";
  for (int readers : {1, 3}) {
    ScratchDir dir;
    std::vector<std::string> taken;
    auto marked = [&dir] {
      int n = 0;
      for (const auto& entry : std::filesystem::directory_iterator(dir.root))
        n += entry.is_regular_file();
      return n;
    };
    int status = exitStatusOf([&] {
      Pool pool(
          readers,
          [&](const std::string&) {
            dir.write(std::to_string(::getpid()), "");
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (marked() < readers && std::chrono::steady_clock::now() < until) ::usleep(1000);
            return std::to_string(marked());
          },
          [&taken](std::string& result) { taken.push_back(result); },
          [](const std::string& job) { return job; });
      for (int i = 0; i < 2 * readers; ++i) pool.give("a.txt");
      pool.finish();
      pool.end();
    });
    EXPECT_EQ(-1, status) << readers;
    EXPECT_EQ(std::vector<std::string>(2 * readers, std::to_string(readers)), taken) << readers;
    EXPECT_EQ(readers, marked()) << readers;
    EXPECT_EQ(std::vector<int>{}, ownChildren()) << readers;
  }
}

#endif

// Where no reader can be started the run ends with a message naming the file;
// where some can, those read it all.
TEST(PollReaderDeath, NoReaderStartedEndsTheRun) {
  if (!std::filesystem::exists("/proc/self/task")) GTEST_SKIP() << "needs /proc";
  for (int started : {0, 1}) {
    CapturedConsole console;
    ScratchOutFile out;
    Pool::starts_before_failure = started;
    int taken = 0;
    int status = exitStatusOf([&] {
      Pool pool(
          4, [](const std::string& job) { return job; }, [&taken](std::string&) { ++taken; },
          [](const std::string& job) { return job; });
      // The name's control characters are shown as ?, as in every message.
      for (int i = 0; i < 20; ++i) pool.give(started == 0 ? "a\x1b[2J.txt" : "a.txt");
      pool.finish();
      pool.end();
    });
    Pool::starts_before_failure = -1;
    if (started == 0) {
      EXPECT_EQ(1, status);
      EXPECT_EQ(
          "Can't read \"a?[2J.txt\": no reader could be started (Resource temporarily "
          "unavailable)...\n\n",
          console.err.str());
    } else {
      EXPECT_EQ(-1, status);
      EXPECT_EQ(20, taken);
      EXPECT_EQ("", console.err.str());
    }
    EXPECT_EQ(std::vector<int>{}, ownChildren());
  }
}

// A reader's death ends the run at once: the readers still at work are not
// waited for, however long their work would take.
TEST(PollReaderDeath, TheOthersAreNotWaitedFor) {
  if (!std::filesystem::exists("/proc/self/task")) GTEST_SKIP() << "needs /proc";
  CapturedConsole console;
  ScratchOutFile out;
  int status = exitStatusOf([&] {
    Pool pool(
        4,
        [](const std::string& job) {
          if (job == "d.txt") ::raise(SIGKILL);
          ::pause();
          return job;
        },
        [](std::string&) {}, [](const std::string& job) { return job; });
    for (const char* job : {"a.txt", "b.txt", "c.txt", "d.txt"}) pool.give(job);
    pool.finish();
    pool.end();
  });
  EXPECT_EQ(1, status);
  EXPECT_EQ("Can't read \"d.txt\": its reader was ended by signal 9 (Killed)...\n\n",
            console.err.str());
  EXPECT_EQ(std::vector<int>{}, ownChildren());
}
