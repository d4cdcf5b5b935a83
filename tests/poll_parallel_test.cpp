// POLL read by several readers side by side gives what POLL reading by
// itself gives: the same results file, byte for byte, the same status and the
// same words on the console, on random folders of mail and plain text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

// Sets POLLDECK_THREADS for as long as it lives.
struct Readers {
  explicit Readers(int n) { ::setenv("POLLDECK_THREADS", std::to_string(n).c_str(), 1); }
  ~Readers() { ::unsetenv("POLLDECK_THREADS"); }
  Readers(const Readers&) = delete;
  Readers& operator=(const Readers&) = delete;
};

std::string base64(const std::string& bytes) {
  static const char* const kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    if (out.size() % 77 == 76) out += '\n';
  }
  return out + "\n";
}

// Mail, mailboxes and plain files as writers send them, drawn from a seed.
struct Writers {
  explicit Writers(unsigned seed, bool malformed_vote) : rng(seed), malformed(malformed_vote) {}

  std::mt19937 rng;
  bool malformed;  // a vote for the questionnaire with the malformed header may come

  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  bool chance(int percent) { return pick(100) < percent; }

  std::string datastring() {
    const char* number = malformed && chance(8) ? "009" : chance(50) ? "002" : "003";
    std::string answers;
    for (int i = 0; i < 2; ++i) answers += static_cast<char>('A' + pick(chance(5) ? 9 : 4));
    return std::string("... PD") + number + ":" + answers;
  }

  std::string noise() {
    static const char* const kLines[] = {"Hello all,",
                                         "I filled it in at last.",
                                         "From here on I vote every year.",
                                         "> ... PD quoted but not a string",
                                         "PDF attached, see the PD notes.",
                                         "",
                                         "-- ",
                                         "Regards"};
    return kLines[pick(8)];
  }

  std::string sender() {
    static const char* const kSenders[] = {"ole@fjord.example",     "OLE@Fjord.example",
                                           "hanna@lantern.example", "tom@harbour.example",
                                           "mia@quay.example",      "list@polldeck.example"};
    return kSenders[pick(6)];
  }

  std::string date() {
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    int day = 1 + pick(28);
    return std::string(kDays[day % 7]) + ", " + std::to_string(day) + " Mar 2023 " +
           std::to_string(10 + pick(10)) + ":0" + std::to_string(pick(10)) + ":00 +0100";
  }

  std::string body(bool votes) {
    std::string text;
    int lines = 1 + pick(6);
    for (int i = 0; i < lines; ++i) text += noise() + "\n";
    if (votes) text += datastring() + "\n";
    if (chance(30)) text += noise() + " " + datastring() + "\n";
    if (chance(10)) text += "\x1a" + datastring() + "\n";
    if (chance(10)) {
      // Shaped as a separator, but neither after an empty line nor before a field.
      text += "see below\nFrom " + sender() + " Tue Mar 14 10:00:00 2023\nnot a field line\n";
    }
    return text;
  }

  std::string header(const std::string& from) {
    // A message without a sender counts at once, as a plain file's string does.
    std::string h = chance(10) ? "" : "From: " + from + "\n";
    if (chance(85)) h += "Date: " + date() + "\n";
    return h + "Subject: poll\nMIME-Version: 1.0\n";
  }

  std::string message() {
    std::string from = sender();
    switch (pick(5)) {
      case 0:
        return header(from) + "Content-Type: text/plain\nContent-Transfer-Encoding: base64\n\n" +
               base64(body(true));
      case 1: {
        std::string text = body(true);
        std::string qp;
        for (char c : text) qp += c == '=' ? std::string("=3D") : std::string(1, c);
        return header(from) +
               "Content-Type: text/plain\nContent-Transfer-Encoding: "
               "quoted-printable\n\nsoft=\nbreak\n" +
               qp;
      }
      case 2: {
        std::string digest = "Content-Type: multipart/digest; boundary=\"d\"\n\n";
        for (int i = 0; i < 2; ++i)
          digest += "--d\n\nFrom: " + sender() + "\nDate: " + date() + "\n\n" + body(true);
        digest += "--d--\n";
        return header(from) +
               "Content-Type: multipart/mixed; boundary=\"m\"\n\n--m\n"
               "Content-Type: text/plain\n\nintro\n--m\n" +
               digest + "--m--\n";
      }
      default:
        return header(from) + "Content-Type: text/plain\n\n" + body(chance(80));
    }
  }

  std::string mailbox(int messages) {
    std::string box;
    for (int i = 0; i < messages; ++i)
      box += "From " + sender() + " Mon Mar 13 09:00:00 2023\n" + message() + "\n";
    if (chance(30)) {
      std::string crlf;
      for (char c : box) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      box = crlf;
    }
    return box;
  }

  std::string plain() {
    std::string text;
    int lines = 1 + pick(12);
    for (int i = 0; i < lines; ++i) text += chance(40) ? datastring() + "\n" : noise() + "\n";
    if (chance(15)) text += "\x1a" + datastring() + "\n";
    return text;
  }
};

struct Poll {
  int status;
  std::string out;
  std::string err;
  std::string results;
};

Poll pollWith(int readers, const ScratchDir& dir, const std::vector<std::string>& args,
              const std::string& results, const std::string* piped) {
  Readers set(readers);
  // Results inside the folder polled are there before each run; any other
  // results file is not.
  if (results.rfind("in/", 0) == 0)
    dir.write(results, "old results\n");
  else
    std::filesystem::remove(dir.file(results));
  RunResult r = piped ? runBinaryPiped(dir.root, args, *piped) : runBinary(dir.root, args);
  return {r.status, r.out, r.err, dir.read(results)};
}

}  // namespace

TEST(PollParallelProgram, SeveralReadersCountAsOneDoes) {
  if (testingWindowsBuild()) GTEST_SKIP() << "the Windows build always reads alone";
  struct Case {
    const char* what;
    unsigned seed;
    int files;
    bool malformed;       // a malformed questionnaire may be voted for
    bool results_inside;  // the results file lies in the folder polled
    bool missing_after;   // a path that cannot be opened follows the folder
    int big_messages;     // a mailbox this many messages long, 0: none
    const char* big_as;   // how it comes: "mbox", "gzip", "gzip cut short", "standard input"
    int status;           // how the run ends
  } cases[] = {
      {"mail and plain files", 1, 12, false, false, false, 0, "", 0},
      {"many small files", 2, 60, false, false, false, 0, "", 0},
      {"a malformed questionnaire met somewhere", 3, 30, true, false, false, 0, "", 20},
      {"another malformed questionnaire", 4, 30, true, false, false, 0, "", 20},
      {"the results file inside the folder", 5, 20, false, true, false, 0, "", 1},
      {"the results file inside, before a malformed questionnaire", 18, 20, true, true, false, 0,
       "", 1},
      {"a malformed questionnaire before the results file inside", 14, 20, true, true, false, 0, "",
       20},
      {"a path that cannot be opened after the folder", 7, 15, false, false, true, 0, "", 1},
      {"a large mailbox cut into pieces", 8, 6, false, false, false, 20000, "mbox", 0},
      {"a large mailbox and a malformed questionnaire", 14, 6, true, false, false, 20000, "mbox",
       20},
      {"a large mailbox, then a path that cannot be opened", 10, 4, false, false, true, 20000,
       "mbox", 1},
      {"a large gzip'd mailbox, read as it is unpacked", 15, 6, true, false, false, 20000, "gzip",
       20},
      {"a large gzip'd mailbox cut short", 22, 6, true, false, false, 20000, "gzip cut short", 1},
      {"a large mailbox through a pipe", 17, 6, true, false, false, 20000, "standard input", 20},
  };
  for (const Case& c : cases) {
    Writers writers(c.seed, c.malformed);
    ScratchDir dir;
    std::filesystem::create_directories(dir.file("q"));
    dir.write("q/PD002.cfg", ageSmokeQuestionnaire("002"));
    dir.write("q/PD003.cfg", ageSmokeQuestionnaire("003"));
    dir.write("q/PD009.cfg", "/009-002/0006@\n");
    std::filesystem::create_directories(dir.file("in/sub"));
    for (int i = 0; i < c.files; ++i) {
      std::string name = (writers.chance(25) ? "in/sub/m" : "in/m") + std::to_string(100 + i);
      switch (writers.pick(4)) {
        case 0:
          dir.write(name + ".txt", writers.plain());
          break;
        case 1:
          dir.write(name + ".eml", writers.message());
          break;
        default:
          dir.write(name + ".mbox", writers.mailbox(1 + writers.pick(8)));
      }
    }
    std::string big = c.big_messages ? writers.mailbox(c.big_messages) : "";
    std::string big_as = c.big_as;
    if (big_as == "mbox") dir.write("in/m150big.mbox", big);
    // Nothing of a stream cut short counts: not even a first message whose
    // vote, as it has no sender, would count at once.
    if (big_as == "gzip cut short")
      big = "From nobody Mon Mar 13 09:00:00 2023\nMIME-Version: 1.0\n\n... PD009:AB\n\n" + big;
    if (big_as.rfind("gzip", 0) == 0) {
      dir.write("big.tmp", big);
      std::string line =
          "gzip -1 -c '" + dir.file("big.tmp") + "' >'" + dir.file("in/m150big.gz") + "'";
      ASSERT_EQ(0, std::system(line.c_str()));
      std::filesystem::remove(dir.file("big.tmp"));
      if (big_as == "gzip cut short")
        std::filesystem::resize_file(dir.file("in/m150big.gz"),
                                     std::filesystem::file_size(dir.file("in/m150big.gz")) / 2);
    }
    const std::string* piped = big_as == "standard input" ? &big : nullptr;
    std::string results = c.results_inside ? "in/m120out.txt" : "out.txt";
    std::vector<std::string> args{"POLL", "q/", results, "CSV", "in"};
    if (piped) args.push_back("-");
    if (c.missing_after) args.push_back("missing.txt");
    Poll alone = pollWith(1, dir, args, results, piped);
    EXPECT_EQ(c.status, alone.status) << c.what << ": " << alone.err;
    for (int readers : {2, 3, 8}) {
      Poll together = pollWith(readers, dir, args, results, piped);
      std::string what = std::string(c.what) + ", " + std::to_string(readers) + " readers";
      EXPECT_EQ(alone.status, together.status) << what;
      EXPECT_EQ(alone.err, together.err) << what;
      EXPECT_EQ(alone.out, together.out) << what;
      EXPECT_EQ(alone.results, together.results) << what;
    }
  }
}

// What ends a run is what a single reading meets first, though the readers
// have read on meanwhile: a file's last line, which only the next file's start
// counts, comes after that file's opening.
TEST(PollParallelProgram, TheFirstEndMetWins) {
  if (testingWindowsBuild()) GTEST_SKIP() << "the Windows build always reads alone";
  const std::string mail =
      "From: ole@fjord.example\nMIME-Version: 1.0\nContent-Type: text/plain\n\n... PD009:AB\n";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // under in/
    std::vector<std::string> after;                          // paths after the folder
    int status;
    std::string err;
  } cases[] = {
      {"a last line without a newline, then the results file",
       {{"a.txt", "... PD009:AB"}, {"b.txt", "old results\n"}},
       {},
       1,
       "\"in/b.txt\" is the message file \"in/b.txt\"; POLL will not write over it...\n"},
      {"a sender's vote is counted at the end, after a path that cannot be opened",
       {{"a.eml", mail}},
       {"missing.txt"},
       1,
       "Can't open \"missing.txt\"...\n\n"},
      {"a plain vote is counted at once, before it",
       {{"a.txt", "... PD009:AB\n"}},
       {"missing.txt"},
       20,
       "Wrong CFG file!\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.file("q"));
    std::filesystem::create_directories(dir.file("in"));
    dir.write("q/PD009.cfg", "/009-002/0006@\n");
    for (const auto& [name, text] : c.files) dir.write("in/" + name, text);
    std::vector<std::string> args{"POLL", "q/", "in/b.txt", "CSV", "in"};
    args.insert(args.end(), c.after.begin(), c.after.end());
    for (int readers : {1, 8}) {
      Readers set(readers);
      if (dir.exists("in/b.txt")) dir.write("in/b.txt", "old results\n");
      RunResult r = runBinary(dir.root, args);
      EXPECT_EQ(c.status, r.status) << c.what << ", " << readers << " readers";
      EXPECT_EQ(c.err, r.err) << c.what << ", " << readers << " readers";
    }
  }
}

namespace {

// The reader processes of pid, as the system lists its children.
std::vector<int> childrenOf(int pid) {
  std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<int> children;
  for (int child; list >> child;) children.push_back(child);
  return children;
}

bool exists(int pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

// A run ended from outside, while its readers work on a mailbox still coming
// through a pipe, takes its readers with it: none is left running or unreaped.
TEST(PollReaders, EndWithTheRunWhenASignalEndsIt) {
  if (!std::filesystem::exists("/proc/self/task")) GTEST_SKIP() << "needs /proc";
  ScratchDir dir;
  dir.write("PD002.cfg", ageSmokeQuestionnaire("002"));
  Writers writers(31, false);
  std::string box = writers.mailbox(20000);
  for (int signal_number : {SIGTERM, SIGINT}) {
    int in[2];
    ASSERT_EQ(0, ::pipe(in));
    pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], 0);
      ::close(in[0]);
      ::close(in[1]);
      ::setenv("POLLDECK_THREADS", "4", 1);
      std::string program = POLLDECK_BINARY;
      std::string folder = dir.path();
      std::string out = dir.file("out.txt");
      ::execl(program.c_str(), program.c_str(), "POLL", folder.c_str(), out.c_str(), "NOANSI", "-",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    // The mailbox, and then the pipe stays open: the run waits for more.
    ASSERT_EQ(static_cast<ssize_t>(box.size()), ::write(in[1], box.data(), box.size()));
    std::vector<int> readers;
    for (int i = 0; i < 500 && readers.empty(); ++i) {
      ::usleep(10000);
      readers = childrenOf(pid);
    }
    ASSERT_FALSE(readers.empty()) << "no reader started";
    ::kill(pid, signal_number);
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    ::close(in[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    for (int reader : readers) EXPECT_FALSE(exists(reader)) << "reader " << reader << " is left";
  }
}

namespace {

// A mailbox of plain messages without a datastring, this many bytes or more.
std::string quietMailbox(std::size_t bytes) {
  std::string box;
  for (int i = 0; box.size() < bytes; ++i)
    box +=
        "From ole@fjord.example Mon Mar 13 09:00:00 2023\nFrom: ole@fjord.example\n"
        "Subject: note " +
        std::to_string(i) + "\n\nNothing to count here, only words.\n\n";
  return box;
}

// Runs polldeck with args in folder and four readers; as soon as its readers
// have started they are stopped, and one of them is ended with signal_number.
// The status it ends with (-1: it still ran 10 s later, and was killed), its
// error console, and whether each of the readers seen is gone.
struct KilledRun {
  int status = -1;
  std::string err;
  bool reader_killed = false;
  bool readers_gone = true;
};

// CPU time pid has taken so far, in clock ticks.
long long cpuTicksOf(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t at = text.rfind(')');
  if (at == std::string::npos) return -1;
  std::istringstream fields(text.substr(at + 2));
  std::string field;
  long long user = 0, system = 0;
  // After the name: state, then ten more fields before user and system time.
  for (int i = 0; i < 11; ++i) fields >> field;
  fields >> user >> system;
  return user + system;
}

// Waits (at most 10 s) until the bytes written into the pipe write_end have
// all been taken and pid has done nothing for a while: it waits for more.
void waitUntilItWaits(int write_end, int pid) {
  for (int i = 0; i < 1000; ++i) {
    int left = 0;
    if (::ioctl(write_end, FIONREAD, &left) == 0 && left == 0) break;
    ::usleep(10000);
  }
  long long before = cpuTicksOf(pid);
  for (int i = 0; i < 50; ++i) {
    ::usleep(200000);
    long long now = cpuTicksOf(pid);
    if (now == before) return;
    before = now;
  }
}

// As below; when stalling is given, the run's standard input is a pipe that
// gives those bytes and then nothing more, without ending, and the reader is
// killed once the run waits for more.
KilledRun killAReader(const std::string& folder, const std::vector<std::string>& args,
                      int signal_number, const std::string* stalling = nullptr) {
  KilledRun run;
  std::string err_path = folder + "err.txt";
  int in[2] = {-1, -1};
  if (stalling && ::pipe(in) != 0) return run;
  pid_t pid = ::fork();
  if (pid == 0) {
    if (stalling) {
      ::dup2(in[0], 0);
      ::close(in[0]);
      ::close(in[1]);
    }
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, 2);
    ::setenv("POLLDECK_THREADS", "4", 1);
    std::vector<const char*> argv{POLLDECK_BINARY};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    ::execv(POLLDECK_BINARY, const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  if (stalling) {
    ::close(in[0]);
    for (std::size_t at = 0; at < stalling->size();) {
      ssize_t n = ::write(in[1], stalling->data() + at, stalling->size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    waitUntilItWaits(in[1], pid);
  }
  std::vector<int> readers;
  int status = 0;
  bool ended = false;
  while (readers.empty() && !ended) {
    readers = childrenOf(pid);
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!ended) {
    for (int reader : readers) ::kill(reader, SIGSTOP);
    run.reader_killed = ::kill(readers[0], signal_number) == 0;
    // A signal that the reader catches (as a sanitizer catches SIGSEGV) comes
    // once it goes on.
    for (int reader : readers) ::kill(reader, SIGCONT);
    for (int i = 0; i < 1000 && !ended; ++i) {
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) ::usleep(10000);
    }
  }
  if (ended) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  for (int reader : readers) {
    if (exists(reader)) run.readers_gone = false;
    ::kill(reader, SIGKILL);
  }
  if (stalling) ::close(in[1]);
  std::ifstream err(err_path, std::ios::binary);
  run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return run;
}

}  // namespace

// A reader that dies, killed or crashed, ends POLL over a mailbox and READ
// over the earlier part of one at once: status 1, a message that names the
// file, no reader left behind.
TEST(PollReaders, OneThatDiesEndsTheRun) {
  if (!std::filesystem::exists("/proc/self/task")) GTEST_SKIP() << "needs /proc";
  ScratchDir dir;
  dir.write("PD002.cfg", ageSmokeQuestionnaire("002"));
  dir.write("box.mbox", quietMailbox(std::size_t{48} << 20));
  const std::vector<std::string> poll{"POLL", "./", "out.txt", "NOANSI", "box.mbox"};
  const std::vector<std::string> read{"READ", "./", "box.mbox", "out.txt", "NOANSI"};
  for (const auto* args : {&poll, &read}) {
    for (int signal_number : {SIGKILL, SIGSEGV}) {
      std::string what = (*args)[0] + " with signal " + std::to_string(signal_number);
      // READ's copy of this message is none that a later READ may write over.
      std::filesystem::remove(dir.file("out.txt"));
      KilledRun run = killAReader(dir.path(), *args, signal_number);
      ASSERT_TRUE(run.reader_killed) << what << ": the run ended before a reader was seen";
      EXPECT_EQ(1, run.status) << what;
      // How a crash ends it, and what is said first, is the sanitizer's in a
      // build that has one.
      std::string said = signal_number == SIGKILL
                             ? "Can't read \"box.mbox\": its reader was ended by signal 9 (Killed)"
                             : "Can't read \"box.mbox\": its reader ";
      EXPECT_NE(std::string::npos, run.err.find(said)) << what << ": " << run.err;
      EXPECT_TRUE(run.readers_gone) << what;
    }
  }
}

// A reader that dies while POLL waits for more of a stream it reads itself
// (standard input, here a pipe whose writer stalls after part of a mailbox,
// plain and gzip'd) ends the run as well, without waiting for the rest.
TEST(PollReaders, OneThatDiesWhileTheInputStallsEndsTheRun) {
  if (!std::filesystem::exists("/proc/self/task")) GTEST_SKIP() << "needs /proc";
  ScratchDir dir;
  dir.write("PD002.cfg", ageSmokeQuestionnaire("002"));
  Writers writers(41, false);
  std::string box = writers.mailbox(60000);
  std::string gzipped;
  {
    dir.write("box.mbox", box);
    std::string line = "gzip -c '" + dir.file("box.mbox") + "' >'" + dir.file("box.gz") + "'";
    ASSERT_EQ(0, std::system(line.c_str())) << line;
    gzipped = dir.read("box.gz");
  }
  // Each part ends inside a block of the stream, so that the run waits for the rest.
  const struct {
    const char* what;
    std::string given;
  } kCases[] = {
      {"a mailbox", box.substr(0, (std::size_t{19} << 19) + 1234)},
      {"a gzip'd mailbox", gzipped.substr(0, (std::size_t{5} << 18) + 1234)},
  };
  ASSERT_LT(kCases[1].given.size(), gzipped.size());
  const std::vector<std::string> args{"POLL", "./", "out.txt", "NOANSI", "-"};
  for (const auto& stalled : kCases) {
    std::filesystem::remove(dir.file("out.txt"));
    KilledRun run = killAReader(dir.path(), args, SIGKILL, &stalled.given);
    ASSERT_TRUE(run.reader_killed) << stalled.what << ": no reader was seen";
    EXPECT_EQ(1, run.status) << stalled.what << ": " << run.err;
    EXPECT_NE(std::string::npos,
              run.err.find("Can't read \"-\": its reader was ended by signal 9 (Killed)"))
        << stalled.what << ": " << run.err;
    EXPECT_TRUE(run.readers_gone) << stalled.what;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.txt"))) << stalled.what;
  }
}

// Memory that runs out ends POLL with the program's own words and status 1,
// in the parent (here the table of distinct datastrings outgrows it) as in a
// single reading, never with an abort.
TEST(PollReaders, OutOfMemoryEndsTheRunWithItsWords) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
#endif
  ScratchDir dir;
  std::ifstream cfg(sourcePath("questionnaires/PD001.cfg"), std::ios::binary);
  dir.write("PD001.cfg", std::string(std::istreambuf_iterator<char>(cfg), {}));
  // Each line another writer's answers to the sixteen questions.
  std::string many;
  std::mt19937 rng(7);
  for (int i = 0; i < 400000; ++i) {
    many += "... PD001:";
    for (int q = 0; q < 16; ++q) many += static_cast<char>('A' + rng() % 3);
    many += " tail " + std::to_string(i) + "\n";
  }
  dir.write("many.txt", many);
  for (int readers : {1, 4}) {
    std::string err_path = dir.file("err.txt");
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, 2);
      ::setenv("POLLDECK_THREADS", std::to_string(readers).c_str(), 1);
      struct rlimit limit = {40u << 20, 40u << 20};
      ::setrlimit(RLIMIT_AS, &limit);
      ::execl(POLLDECK_BINARY, POLLDECK_BINARY, "POLL", "./", "out.txt", "NOANSI", "many.txt",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << readers << ": " << status;
    std::string err = dir.read("err.txt");
    EXPECT_EQ(0u, err.rfind("Not enough memory, Polldeck needs atleast ", 0))
        << readers << ": " << err;
  }
}
