#include "readers/pool.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "blocks.h"
#include "exit.h"
#include "format.h"
#include "safe_text.h"

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#define POLLDECK_POOL 1
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#endif

namespace {

// A reader is given its next job while it still works on one, so that it
// never waits for the parent; more would only hold results in memory.
constexpr std::size_t kQueued = 2;
// Results held for the order's sake, per reader.
constexpr std::size_t kOutPerReader = 8;
// Small jobs go to a reader this many at a time.
constexpr std::size_t kSmallTogether = 32;

}  // namespace

int readersToUse() {
  int readers = 0;
  if (const char* given = std::getenv("POLLDECK_THREADS")) {
    char* end = nullptr;
    long n = std::strtol(given, &end, 10);
    if (end != given && *end == '\0' && n >= 1) readers = n > 256 ? 256 : static_cast<int>(n);
  }
#ifdef POLLDECK_POOL
  if (readers == 0) {
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) readers = CPU_COUNT(&cpus);
  }
  if (readers == 0) readers = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
  return readers > 0 ? readers : 1;
#else
  (void)readers;
  return 1;
#endif
}

#ifdef POLLDECK_POOL

namespace {

// A result or a job as it goes through a pipe: its length, then its bytes.
bool writeFrame(int fd, const std::string& bytes) {
  std::uint64_t n = bytes.size();
  std::string frame(reinterpret_cast<const char*>(&n), sizeof n);
  frame += bytes;
  std::size_t at = 0;
  while (at < frame.size()) {
    ssize_t w = ::write(fd, frame.data() + at, frame.size() - at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    at += static_cast<std::size_t>(w);
  }
  return true;
}

// Jobs given together: each one's length, then its bytes.
void frameInto(std::string& jobs, const std::string& job) {
  std::uint64_t n = job.size();
  jobs.append(reinterpret_cast<const char*>(&n), sizeof n);
  jobs += job;
}

bool readAll(int fd, char* to, std::size_t n) {
  while (n > 0) {
    ssize_t r = ::read(fd, to, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    to += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

bool readFrame(int fd, std::string& bytes) {
  std::uint64_t n = 0;
  if (!readAll(fd, reinterpret_cast<char*>(&n), sizeof n)) return false;
  bytes.resize(n);
  return readAll(fd, &bytes[0], n);
}

// The readers' processes, for a signal that ends the run: they go with it.
constexpr int kMostReaders = 256;
volatile sig_atomic_t reader_pids[kMostReaders];
volatile sig_atomic_t reader_count = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction ending_before[3];
bool ending_watched[3];

void endReaders() {
  for (int i = 0; i < reader_count; ++i)
    if (reader_pids[i] > 0) ::kill(static_cast<pid_t>(reader_pids[i]), SIGKILL);
  for (int i = 0; i < reader_count; ++i)
    if (reader_pids[i] > 0) ::waitpid(static_cast<pid_t>(reader_pids[i]), nullptr, 0);
  reader_count = 0;
}

void endReadersAndRun(int signal_number) {
  endReaders();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

struct PoolWorkers {
  PoolWorkers(int n, Pool::Work w, std::function<void()> s)
      : readers(n), work(std::move(w)), start(std::move(s)) {}

  int readers;
  Pool::Work work;
  std::function<void()> start;

  // Processes: one pipe each way per reader.
  struct Reader {
    pid_t pid = -1;
    int jobs = -1;                // the parent writes jobs here
    int results = -1;             // and reads results here
    std::deque<std::size_t> out;  // the jobs it has, oldest first
    std::string in;               // what came of the next result so far
    std::string last;             // the file it was given last that a job reads
  };
  std::vector<Reader> processes;
  std::string last;  // the file given last to any reader that a job reads
  struct sigaction pipe_before;
  bool watching = false;

  void watchSignals() {
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // A reader that died must not take the parent with it as a job goes to it.
    ::sigaction(SIGPIPE, &ignore, &pipe_before);
    for (int i = 0; i < 3; ++i) {
      struct sigaction action;
      std::memset(&action, 0, sizeof action);
      action.sa_handler = endReadersAndRun;
      sigemptyset(&action.sa_mask);
      ending_watched[i] = ::sigaction(kEndingSignals[i], nullptr, &ending_before[i]) == 0 &&
                          ending_before[i].sa_handler != SIG_IGN &&
                          ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
    }
    watching = true;
  }

  void unwatchSignals() {
    if (!watching) return;
    watching = false;
    for (int i = 0; i < 3; ++i)
      if (ending_watched[i]) ::sigaction(kEndingSignals[i], &ending_before[i], nullptr);
    ::sigaction(SIGPIPE, &pipe_before, nullptr);
  }

  // Says on the error console, as a reader's console is only its parent's
  // record of what it said.
  static void sayDirectly(const std::string& text) {
    ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    (void)written;
  }

  [[noreturn]] void serve(int jobs, int results) {
    for (int i = 0; i < 3; ++i) ::signal(kEndingSignals[i], SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    // The parent's readers are not this reader's to watch.
    FileBlocks::also_awaited = {};
    // A file cut short under a reader: it says so, and the parent says no more.
    FileBlocks::shrunk_status = kReaderSaidWhy;
    try {
      if (start) start();
      std::string given;
      while (readFrame(jobs, given)) {
        std::string result;
        for (std::size_t at = 0; at + sizeof(std::uint64_t) <= given.size();) {
          std::uint64_t n;
          std::memcpy(&n, given.data() + at, sizeof n);
          at += sizeof n;
          result += work(given.substr(at, n));
          at += n;
        }
        // The parent gone, the reader has nobody to tell.
        if (!writeFrame(results, result)) ::_exit(0);
      }
    } catch (const std::bad_alloc&) {
      sayDirectly(outOfMemoryMessage() + "\n");
      ::_exit(kReaderSaidWhy);
    } catch (...) {
      // Nothing else should end a reader; if it does, the parent says so.
      ::_exit(1);
    }
    // Nothing of the parent's is flushed or closed by a reader.
    ::_exit(0);
  }

  bool spawn() {
    int& left = Pool::starts_before_failure;
    if (left >= 0 && left-- == 0) {
      errno = EAGAIN;
      return false;
    }
    int jobs[2], results[2];
    if (::pipe(jobs) != 0) return false;
    if (::pipe(results) != 0) {
      ::close(jobs[0]);
      ::close(jobs[1]);
      return false;
    }
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
#ifdef __linux__
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(1);
#endif
      (void)parent;
      // The other readers' pipes stay theirs, so that each sees its own end.
      for (const Reader& other : processes) {
        ::close(other.jobs);
        ::close(other.results);
      }
      ::close(jobs[1]);
      ::close(results[0]);
      serve(jobs[0], results[1]);
    }
    ::close(jobs[0]);
    ::close(results[1]);
    if (pid < 0) {
      ::close(jobs[1]);
      ::close(results[0]);
      return false;
    }
    Reader reader;
    reader.pid = pid;
    reader.jobs = jobs[1];
    reader.results = results[0];
    processes.push_back(std::move(reader));
    reader_pids[reader_count] = pid;
    reader_count = reader_count + 1;
    return true;
  }

  // The reader to give jobs to next, started when it is worth it; null when
  // every one has all it may have. When not even one reader can be started,
  // the run ends with a message naming the file of the jobs.
  Reader* readerFor(Pool& pool, const std::string& jobs) {
    for (Reader& reader : processes)
      if (reader.out.empty()) return &reader;
    if (static_cast<int>(processes.size()) < readers && spawn()) return &processes.back();
    if (processes.empty())
      failWith(format("Can't read \"%s\": no reader could be started (%s)...\n",
                      safeText(pathOf(pool, jobs)).c_str(), std::strerror(errno)));
    for (Reader& reader : processes)
      if (reader.out.size() < kQueued) return &reader;
    return nullptr;
  }

  // The file the first of jobs (each framed) reads that reads one.
  static std::string pathOf(const Pool& pool, const std::string& jobs) {
    std::string path;
    for (std::size_t at = 0; path.empty() && at + sizeof(std::uint64_t) <= jobs.size();) {
      std::uint64_t n;
      std::memcpy(&n, jobs.data() + at, sizeof n);
      at += sizeof n;
      path = pool.name ? pool.name(jobs.substr(at, n)) : std::string();
      at += n;
    }
    return path;
  }

  // Waits at most timeout milliseconds (-1: until one comes) for results and
  // puts those that came into slots. Every reader is watched, also one
  // without work, so that any reader's death is met as soon as it happens.
  void wait(Pool& pool, int timeout) {
    std::vector<pollfd> fds;
    bool at_work = false;
    for (Reader& reader : processes) {
      fds.push_back({reader.results, POLLIN, 0});
      at_work = at_work || !reader.out.empty();
    }
    if (fds.empty() || (!at_work && timeout < 0)) return;
    if (::poll(fds.data(), fds.size(), timeout) < 0) return;
    char buffer[1 << 16];
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      Reader& reader = processes[i];
      ssize_t n = ::read(reader.results, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) died(pool, reader);
      reader.in.append(buffer, static_cast<std::size_t>(n));
      for (;;) {
        std::uint64_t length;
        if (reader.out.empty() || reader.in.size() < sizeof length) break;
        std::memcpy(&length, reader.in.data(), sizeof length);
        if (reader.in.size() < sizeof length + length) break;
        Pool::Slot& slot = pool.slots[reader.out.front() - pool.first];
        slot.result.assign(reader.in, sizeof length, length);
        slot.done = true;
        slot.jobs.clear();
        reader.out.pop_front();
        reader.in.erase(0, sizeof length + length);
      }
    }
  }

  // Waits for the reader pid to end; its wait status.
  static int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) return 0;
    return status;
  }

  // The one way a reader dies: its pipes closed while the parent still
  // counted on it (its results end, a job cannot be given to it, it ended
  // otherwise than asked). Every reader is ended and waited for, and the run
  // ends with the reader's words, or with a message naming the file it read.
  [[noreturn]] void died(Pool& pool, Reader& reader, int status = -1) {
    if (status < 0) {
      // Its pipes are closed, so it has ended or is ending: this only makes
      // sure of it, and changes nothing of how it ended.
      ::kill(reader.pid, SIGKILL);
      status = reap(reader.pid);
      reader.pid = -1;
    }
    // The file it was at work on; else the last it was given, or any reader was.
    std::string path =
        reader.out.empty() ? "" : pathOf(pool, pool.slots[reader.out.front() - pool.first].jobs);
    if (path.empty()) path = reader.last.empty() ? last : reader.last;
    end(true);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kReaderSaidWhy) cleanExit(1);
    failWith(readerDiedMessage(path, status));
  }

  void give(Pool& pool, std::size_t number, const std::string& job) {
    Reader* reader;
    while (!(reader = readerFor(pool, job))) {
      wait(pool, -1);
      pool.takeReady();
    }
    reader->out.push_back(number);
    std::string path = pathOf(pool, job);
    if (!path.empty()) reader->last = last = path;
    if (!writeFrame(reader->jobs, job)) died(pool, *reader);
  }

  bool canGive() {
    for (const Reader& reader : processes)
      if (reader.out.size() < kQueued) return true;
    return static_cast<int>(processes.size()) < readers;
  }

  // Every reader is ended and waited for; those at work are killed.
  void end(bool at_work) {
    for (Reader& reader : processes) {
      if (reader.jobs >= 0) ::close(reader.jobs);
      if (reader.results >= 0) ::close(reader.results);
      if (reader.pid > 0 && at_work) ::kill(reader.pid, SIGKILL);
    }
    for (Reader& reader : processes)
      if (reader.pid > 0) reap(reader.pid);
    processes.clear();
    reader_count = 0;
    unwatchSignals();
    FileBlocks::also_awaited = {};
  }

  // The readers' result pipes, which a reader's death closes.
  std::vector<int> resultPipes() const {
    std::vector<int> fds;
    for (const Reader& reader : processes) fds.push_back(reader.results);
    return fds;
  }

  // The same once the results that matter are taken: a reader with work
  // left is killed; one without any must end as asked, or it died.
  void endAsked(Pool& pool) {
    for (Reader& reader : processes) {
      ::close(reader.jobs);
      reader.jobs = -1;
      if (!reader.out.empty()) ::kill(reader.pid, SIGKILL);
    }
    for (Reader& reader : processes) {
      int status = reap(reader.pid);
      // One killed at work may have finished and ended as asked first.
      bool asked = (WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                   (!reader.out.empty() && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      reader.pid = -1;
      if (!asked) died(pool, reader, status);
    }
    end(false);
  }
};

Pool::Pool(int readers, Work work, Take take_results, Name name_jobs, std::function<void()> start)
    : most_out(static_cast<std::size_t>(readers) * kOutPerReader),
      take(std::move(take_results)),
      name(std::move(name_jobs)),
      workers(new PoolWorkers(readers, std::move(work), std::move(start))) {
  workers->watchSignals();
  // The parent may wait long for a stream it reads itself while its readers
  // parse the pieces copied so far (standard input, a pipe): a reader's
  // death is met there as well.
  FileBlocks::also_awaited = {[this] { return workers->resultPipes(); },
                              [this] { workers->wait(*this, 0); }};
}

Pool::~Pool() { workers->end(!slots.empty()); }

void Pool::takeReady() {
  while (!slots.empty() && slots.front().done) {
    Slot slot = std::move(slots.front());
    slots.pop_front();
    ++first;
    take(slot.result);
  }
}

void Pool::giveFramed(const std::string& jobs) {
  // What has come meanwhile, a reader's death included, is met before more
  // is given.
  workers->wait(*this, 0);
  takeReady();
  while ((slots.size() >= most_out && !slots.front().held) || !workers->canGive()) {
    workers->wait(*this, -1);
    takeReady();
  }
  slots.emplace_back();
  slots.back().jobs = jobs;
  workers->give(*this, first + slots.size() - 1, jobs);
  takeReady();
}

void Pool::giveSmallOnes() {
  if (small_jobs == 0) return;
  std::string jobs = std::move(small);
  small.clear();
  small_jobs = 0;
  giveFramed(jobs);
}

void Pool::give(const std::string& job) {
  giveSmallOnes();
  std::string jobs;
  frameInto(jobs, job);
  giveFramed(jobs);
}

void Pool::giveSmall(const std::string& job) {
  frameInto(small, job);
  if (++small_jobs == kSmallTogether) giveSmallOnes();
}

void Pool::giveDone(std::string result) {
  giveSmallOnes();
  slots.emplace_back();
  slots.back().done = true;
  slots.back().result = std::move(result);
  takeReady();
}

std::size_t Pool::hold() {
  giveSmallOnes();
  slots.emplace_back();
  slots.back().held = true;
  return first + slots.size() - 1;
}

void Pool::release(std::size_t held, std::string result) {
  Slot& slot = slots[held - first];
  slot.held = false;
  slot.done = true;
  slot.result = std::move(result);
  takeReady();
}

void Pool::finish() {
  giveSmallOnes();
  for (takeReady(); !slots.empty(); takeReady()) workers->wait(*this, -1);
}

void Pool::finishUnless(const std::function<bool()>& enough) {
  giveSmallOnes();
  for (takeReady(); !slots.empty() && !enough(); takeReady()) workers->wait(*this, -1);
}

void Pool::end() { workers->endAsked(*this); }

std::string readerDiedMessage(const std::string& file, int wait_status) {
  std::string path = safeText(file);
  if (WIFSIGNALED(wait_status))
    return format("Can't read \"%s\": its reader was ended by signal %d (%s)...\n", path.c_str(),
                  WTERMSIG(wait_status), ::strsignal(WTERMSIG(wait_status)));
  if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) != 0)
    return format("Can't read \"%s\": its reader ended with status %d...\n", path.c_str(),
                  WEXITSTATUS(wait_status));
  return format("Can't read \"%s\": its reader ended before it was done...\n", path.c_str());
}

#else

// Without processes to read with, the caller reads by itself.
struct PoolWorkers {};
Pool::Pool(int, Work, Take take_results, Name name_jobs, std::function<void()>)
    : most_out(0), take(std::move(take_results)), name(std::move(name_jobs)) {}
Pool::~Pool() = default;
void Pool::takeReady() {}
void Pool::give(const std::string&) {}
void Pool::giveSmall(const std::string&) {}
void Pool::giveSmallOnes() {}
void Pool::giveFramed(const std::string&) {}
void Pool::giveDone(std::string result) { take(result); }
std::size_t Pool::hold() { return 0; }
void Pool::release(std::size_t, std::string result) { take(result); }
void Pool::finish() {}
void Pool::finishUnless(const std::function<bool()>&) {}
void Pool::end() {}
std::string readerDiedMessage(const std::string& path, int) {
  return format("Can't read \"%s\": its reader ended before it was done...\n",
                safeText(path).c_str());
}

#endif
