#include "poll/parallel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <ostream>
#include <sstream>

#include "dostext.h"
#include "exit.h"
#include "messages/bases.h"
#include "messages/folder.h"
#include "messages/messages.h"
#include "messages/stored.h"
#include "poll/pool.h"
#include "polldeck.h"

namespace {

// A mailbox is cut into about this many pieces per reader, so that readers
// that finish early find more to do; no piece is smaller than kLeastPiece,
// whose reading costs far more than finding where it starts.
constexpr std::int64_t kPiecesPerReader = 8;
constexpr std::int64_t kLeastPiece = std::int64_t{2} << 20;
constexpr std::int64_t kMostPiece = std::int64_t{64} << 20;

// A job: a whole file ('F', whether it was found in a folder, whether it is
// standard input) or a piece of a mailbox ('P', from and to), then the path.
void putNumber(std::string& job, std::int64_t n) {
  char bytes[sizeof n];
  std::memcpy(bytes, &n, sizeof n);
  job.append(bytes, sizeof n);
}

std::int64_t numberAt(const std::string& job, std::size_t at) {
  std::int64_t n;
  std::memcpy(&n, job.data() + at, sizeof n);
  return n;
}

std::string fileJob(const std::string& path, bool in_folder, bool standard_input) {
  std::string job = "F";
  job += static_cast<char>(in_folder);
  job += static_cast<char>(standard_input);
  return job + path;
}

std::string pieceJob(const std::string& path, std::int64_t from, std::int64_t to) {
  std::string job = "P";
  putNumber(job, from);
  putNumber(job, to);
  return job + path;
}

// Reads a job as POLL itself would read that file or piece, and writes down
// what it finds; said, when given, takes what the reading says on the error
// console.
std::string readJob(const std::string& job, std::ostringstream* said) {
  FoundRecorder recorder;
  recorder.said = said;
  MessageFinder finder;
  MessageSink sink = recordingSink(recorder, finder);
  std::string failure;
  try {
    bool read;
    if (job[0] == 'P') {
      read = readMailboxPiece(job.substr(17), numberAt(job, 1), numberAt(job, 9), sink, failure);
    } else {
      std::string path = job.substr(3);
      bool in_folder = job[1] != 0;
      read = readMessageFile(path, job[2] != 0, sink, failure) || (in_folder && isGone(path));
    }
    endMessage(finder);
    if (!read) recorder.failed(failure);
  } catch (const std::bad_alloc&) {
    recorder.outOfMemory();
  }
  recorder.tag(0);
  return recorder.records;
}

std::string pathEnded() {
  FoundRecorder recorder;
  recorder.pathEnded();
  return recorder.records;
}

std::string failed(const std::string& failure) {
  FoundRecorder recorder;
  recorder.failed(failure);
  return recorder.records;
}

// Hands the pool a file, cut into pieces when it is a large mailbox.
void giveFile(Pool& pool, int readers, FoundCounter& counter, const std::string& path,
              bool in_folder) {
  long long size = regularFileSize(path);
  std::int64_t piece =
      std::clamp<std::int64_t>(size / (kPiecesPerReader * readers), kLeastPiece, kMostPiece);
  std::vector<std::int64_t> starts;
  if (size >= 2 * piece) {
    // What loading the mail module says is said where mail is first met.
    std::ostringstream loading;
    std::ostream* console = con_err;
    con_err = &loading;
    bool pieces = mailboxPiecesOf(path, piece, starts);
    con_err = console;
    counter.mail_notice += loading.str();
    if (pieces) {
      for (std::size_t i = 0; i < starts.size(); ++i)
        pool.give(pieceJob(path, starts[i], i + 1 < starts.size() ? starts[i + 1] : size));
      return;
    }
  }
  pool.give(fileJob(path, in_folder, false));
}

}  // namespace

void readInParallel(int readers, const std::vector<std::string>& files, FoundCounter& counter) {
  // A reader says nothing on the console itself: it writes down what it would
  // have said, and the parent says it in its place.
  std::ostringstream said;
  Pool pool(
      readers, [&said](const std::string& job) { return readJob(job, &said); },
      [&counter](std::string& records) { counter.countRecords(records); },
      [&said] { con_err = &said; });
  for (const std::string& path : files) {
    if (isStandardStream(path)) {
      // Standard input is read and counted here as it comes, so that its
      // progress shows while it comes.
      pool.finish();
      FoundRecorder recorder;
      recorder.pass_on = [&counter](std::string_view record) { counter.countRecords(record); };
      MessageFinder finder;
      MessageSink sink = recordingSink(recorder, finder);
      std::string failure;
      bool read = readMessageFile(path, true, sink, failure);
      endMessage(finder);
      if (!read) recorder.failed(failure);
    } else if (!isFolder(path) || isStoredFolder(path)) {
      giveFile(pool, readers, counter, path, false);
    } else {
      std::string unreadable;
      bool walked = walkFolder(
          path,
          [&](const std::string& file) {
            if (!isJamCompanion(file)) giveFile(pool, readers, counter, file, true);
            return true;
          },
          unreadable);
      if (!walked) pool.giveDone(failed(cantOpenMessage(unreadable)));
    }
    pool.giveDone(pathEnded());
  }
  pool.finish();
}
