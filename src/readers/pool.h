// Readers working side by side (POLL's files, the earlier part of a mailbox
// READ searches): jobs handed out in order, their results taken back in the
// same order, whichever reader finishes first.
// Each reader is a process of its own, forked before it is given work: GMime
// and GLib parse in threads only as far as their global locks let them (about
// 3 x on 14 cores, where processes reach about 7 x). Where there are no
// processes to fork (Windows, the page), the caller reads by itself.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

struct PoolWorkers;

struct Pool {
  // Does a job in a reader and returns its result.
  using Work = std::function<std::string(const std::string& job)>;
  // Takes each result in the parent, in the order the jobs were given.
  using Take = std::function<void(std::string& result)>;
  // The file a job reads, for the message when its reader dies; "" for a job
  // that reads none.
  using Name = std::function<std::string(const std::string& job)>;

  // At most readers readers, started as work comes; each begins with start.
  // A reader that dies, however it dies, ends the run at once with status 1
  // and a message that names the file it read (what name gives of its job),
  // after the other readers have been ended.
  Pool(int readers, Work work, Take take, Name name, std::function<void()> start = {});
  // Ends the readers on every way out: those still at work are killed, and
  // each one is waited for.
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Hands job to a reader, taking the results that come meanwhile; waits
  // while many jobs are out.
  void give(const std::string& job);
  // The same for a small job, which a reader is given together with the small
  // jobs next to it, so that each costs the parent and the reader little:
  // their results are taken as one, in their order.
  void giveSmall(const std::string& job);
  // Takes result in its place in the order, as if a reader had given it.
  void giveDone(std::string result);
  // Keeps a place in the order for a result that comes later (see release):
  // the results after it wait for it, however many they are.
  std::size_t hold();
  // The result of the place held.
  void release(std::size_t held, std::string result);
  // Takes every result still out.
  void finish();
  // The same until enough says that the results taken suffice; the readers
  // still at work then are ended with the pool.
  void finishUnless(const std::function<bool()>& enough);
  // Ends the readers once the results that matter are taken: those at work
  // are killed, the others let go. One that had ended already otherwise than
  // asked ends the run as a death does.
  void end();

  // For tests only: when not negative, this many more readers start and the
  // start after them fails, as it does when the system has no room for
  // another process; it is back at -1 then.
  static inline int starts_before_failure = -1;

  struct Slot {
    bool done = false;
    bool held = false;  // by the parent, for a result it gives later
    std::string jobs;   // while a reader has them, each framed
    std::string result;
  };
  std::deque<Slot> slots;  // the results not yet taken, in order
  std::size_t first = 0;   // the number of the job in slots.front()
  std::size_t most_out;    // jobs that may be out at once
  Take take;
  Name name;
  std::unique_ptr<PoolWorkers> workers;

  std::string small;  // small jobs not yet given, each framed
  std::size_t small_jobs = 0;

  void takeReady();
  void giveSmallOnes();
  void giveFramed(const std::string& jobs);
};

// How many readers POLL and READ use: POLLDECK_THREADS when it is a whole
// number of at least 1 (1: the run reads by itself, as it always did), else
// the number of processors the run may use; 1 where there are no processes to
// fork.
int readersToUse();

// The status with which a reader ends when it has said on the error console
// why (a file cut short under it, memory run out): the run then ends with
// status 1 and nothing more is said.
inline constexpr int kReaderSaidWhy = 121;

// How a reader ended, as the system reports it (a wait status), in the
// message that ends the run: "Can't read" the file path and why.
std::string readerDiedMessage(const std::string& path, int wait_status);
