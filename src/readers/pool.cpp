#include "readers/pool.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "exit.h"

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
  };
  std::vector<Reader> processes;
  struct sigaction pipe_before;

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
  }

  void unwatchSignals() {
    for (int i = 0; i < 3; ++i)
      if (ending_watched[i]) ::sigaction(kEndingSignals[i], &ending_before[i], nullptr);
    ::sigaction(SIGPIPE, &pipe_before, nullptr);
  }

  [[noreturn]] void serve(int jobs, int results) {
    for (int i = 0; i < 3; ++i) ::signal(kEndingSignals[i], SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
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
        if (!writeFrame(results, result)) ::_exit(1);
      }
    } catch (...) {
      ::_exit(1);
    }
    // Nothing of the parent's is flushed or closed by a reader.
    ::_exit(0);
  }

  bool spawn() {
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

  // The reader to give the next job to, started when it is worth it; null
  // when every one has all it may have.
  Reader* readerFor() {
    for (Reader& reader : processes)
      if (reader.out.empty()) return &reader;
    if (static_cast<int>(processes.size()) < readers && spawn()) return &processes.back();
    if (processes.empty()) throw std::runtime_error("no reader process could be started");
    for (Reader& reader : processes)
      if (reader.out.size() < kQueued) return &reader;
    return nullptr;
  }

  // Waits for results, puts those that came into slots.
  void wait(Pool& pool) {
    std::vector<pollfd> fds;
    std::vector<Reader*> whose;
    for (Reader& reader : processes)
      if (!reader.out.empty()) {
        fds.push_back({reader.results, POLLIN, 0});
        whose.push_back(&reader);
      }
    if (fds.empty()) return;
    if (::poll(fds.data(), fds.size(), -1) < 0) return;
    char buffer[1 << 16];
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      Reader& reader = *whose[i];
      ssize_t n = ::read(reader.results, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        died(pool, reader);
        continue;
      }
      reader.in.append(buffer, static_cast<std::size_t>(n));
      for (;;) {
        std::uint64_t length;
        if (reader.in.size() < sizeof length) break;
        std::memcpy(&length, reader.in.data(), sizeof length);
        if (reader.in.size() < sizeof length + length) break;
        Pool::Slot& slot = pool.slots[reader.out.front() - pool.first];
        slot.result.assign(reader.in, sizeof length, length);
        slot.done = true;
        reader.out.pop_front();
        reader.in.erase(0, sizeof length + length);
      }
    }
  }

  // A reader ended with jobs still out: each of them ends the run in its turn.
  void died(Pool& pool, Reader& reader) {
    int status = 0;
    while (::waitpid(reader.pid, &status, 0) < 0 && errno == EINTR) {
    }
    for (int i = 0; i < reader_count; ++i)
      if (reader_pids[i] == reader.pid) reader_pids[i] = 0;
    reader.pid = -1;
    for (std::size_t job : reader.out) pool.slots[job - pool.first].died = status;
    reader.out.clear();
    ::close(reader.results);
    reader.results = -1;
  }

  void give(Pool& pool, std::size_t number, const std::string& job) {
    Reader* reader;
    while (!(reader = readerFor())) {
      wait(pool);
      pool.takeReady();
    }
    reader->out.push_back(number);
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
      if (reader.pid > 0)
        while (::waitpid(reader.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    processes.clear();
    reader_count = 0;
    unwatchSignals();
  }
};

Pool::Pool(int readers, Work work, Take take_results, std::function<void()> start)
    : most_out(static_cast<std::size_t>(readers) * kOutPerReader),
      take(std::move(take_results)),
      workers(new PoolWorkers(readers, std::move(work), std::move(start))) {
  workers->watchSignals();
}

Pool::~Pool() { workers->end(!slots.empty()); }

void Pool::takeReady() {
  while (!slots.empty() && (slots.front().done || slots.front().died >= 0)) {
    Slot slot = std::move(slots.front());
    slots.pop_front();
    ++first;
    if (slot.died >= 0) {
      // The reader's own words, if it had any, are on the error console
      // already (as when a file is cut short under it); a signal ends the
      // run as it ended the reader.
      workers->end(true);
      if (WIFSIGNALED(slot.died)) {
        ::signal(WTERMSIG(slot.died), SIG_DFL);
        ::raise(WTERMSIG(slot.died));
      }
      cleanExit(WIFEXITED(slot.died) && WEXITSTATUS(slot.died) != 0 ? WEXITSTATUS(slot.died) : 1);
    }
    take(slot.result);
  }
}

void Pool::giveFramed(const std::string& jobs) {
  while ((slots.size() >= most_out && !slots.front().held) || !workers->canGive()) {
    workers->wait(*this);
    takeReady();
  }
  slots.emplace_back();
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
  for (takeReady(); !slots.empty(); takeReady()) workers->wait(*this);
}

void Pool::finishUnless(const std::function<bool()>& enough) {
  giveSmallOnes();
  for (takeReady(); !slots.empty() && !enough(); takeReady()) workers->wait(*this);
}

#else

// Without processes to read with, the caller reads by itself.
struct PoolWorkers {};
Pool::Pool(int, Work, Take take_results, std::function<void()>)
    : most_out(0), take(std::move(take_results)) {}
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

#endif
