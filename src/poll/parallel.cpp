#include "poll/parallel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <sstream>

// For getpid, which only the reading of streams in pieces asks.
#ifdef __linux__
#include <unistd.h>
#endif

#include "dostext.h"
#include "exit.h"
#include "messages/bases.h"
#include "messages/folder.h"
#include "messages/messages.h"
#include "messages/stored.h"
#include "readers/pool.h"
#include "polldeck.h"

namespace {

// A mailbox is cut into about this many pieces per reader, so that readers
// that finish early find more to do; no piece is smaller than kLeastPiece,
// whose reading costs far more than finding where it starts.
constexpr std::int64_t kPiecesPerReader = 8;
constexpr std::int64_t kLeastPiece = std::int64_t{2} << 20;
constexpr std::int64_t kMostPiece = std::int64_t{64} << 20;
// A compressed file smaller than this is read by a reader on its own, as any
// small file is: the parent does not even look into it.
constexpr std::int64_t kLeastStream = std::int64_t{256} << 10;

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

#ifdef __linux__
// A piece of a stream's copy ('C', the stream's number, from and to, the
// length of the path to open), then the path and the name of the stream.
std::string copyJob(std::int64_t stream, const std::string& path, const std::string& name,
                    std::int64_t from, std::int64_t to) {
  std::string job = "C";
  putNumber(job, stream);
  putNumber(job, from);
  putNumber(job, to);
  putNumber(job, static_cast<std::int64_t>(path.size()));
  return job + path + name;
}
#endif

std::string pieceJob(const std::string& path, std::int64_t from, std::int64_t to) {
  std::string job = "P";
  putNumber(job, from);
  putNumber(job, to);
  return job + path;
}

std::string pathEnded() {
  FoundRecorder recorder;
  recorder.pathEnded();
  return recorder.records;
}

// The job that says where one of POLL's paths ends, given with the small
// files before it, so that a path of one small file each costs no more.
constexpr const char* kPathEnded = "Z";

// Reads a job as POLL itself would read that file or piece, and writes down
// what it finds; said, when given, takes what the reading says on the error
// console.
std::string readJob(const std::string& job, std::ostringstream* said) {
  if (job == kPathEnded) return pathEnded();
  FoundRecorder recorder;
  recorder.said = said;
  MessageFinder finder;
  MessageSink sink = recordingSink(recorder, finder);
  std::string failure;
  bool read;
  if (job[0] == 'C') {
    recorder.fromStream(numberAt(job, 1));
    std::size_t length = static_cast<std::size_t>(numberAt(job, 25));
    read = readCopyPiece(job.substr(33, length), job.substr(33 + length), numberAt(job, 9),
                         numberAt(job, 17), sink, failure);
  } else if (job[0] == 'P') {
    read = readMailboxPiece(job.substr(17), numberAt(job, 1), numberAt(job, 9), sink, failure);
  } else {
    std::string path = job.substr(3);
    bool in_folder = job[1] != 0;
    read = readMessageFile(path, job[2] != 0, sink, failure) || (in_folder && isGone(path));
  }
  endMessage(finder);
  if (!read) recorder.failed(failure);
  recorder.tag(0);
  return recorder.records;
}

// The file a job reads, as the user knows it.
std::string jobPath(const std::string& job) {
  if (job.empty() || job == kPathEnded) return "";
  if (job[0] == 'C') return job.substr(33 + static_cast<std::size_t>(numberAt(job, 25)));
  if (job[0] == 'P') return job.substr(17);
  return job.substr(3);
}

std::string failed(const std::string& failure) {
  FoundRecorder recorder;
  recorder.failed(failure);
  return recorder.records;
}

// A stream's copy is cut into pieces of this size; what it holds is not known
// before it has all come.
constexpr std::int64_t kStreamPiece = kLeastPiece;

// Reads a file here, counting what it finds as it goes, as POLL reading by
// itself does: standard input, a pipe or a compressed file, whose bytes come
// as a stream. A mailbox among them is copied as it comes, and the pool reads
// each piece of the copy as soon as it has been written.
void readHere(Pool& pool, FoundCounter& counter, const std::string& path, bool standard_input,
              bool in_folder) {
  pool.finish();
  FoundRecorder recorder;
  recorder.pass_on = [&counter](std::string_view record) { counter.countRecords(record); };
  MessageFinder finder;
  MessageSink sink = recordingSink(recorder, finder);
#ifdef __linux__
  // The readers open the copy, which has no name, through the parent's descriptor.
  static std::int64_t streams = 0;
  std::int64_t stream = ++streams;
  bool holding = false;
  std::size_t held = 0;
  sink.piece_size = kStreamPiece;
  sink.mailbox_piece = [&](int copy, std::int64_t from, std::int64_t to) {
    if (!holding) held = pool.hold();
    holding = true;
    std::string opened = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(copy);
    pool.give(copyJob(stream, opened, path, from, to));
  };
  // What the pieces found counts only once the whole stream has come.
  sink.mailbox_copied = [&](bool all) {
    if (!all) counter.failed_streams.insert(stream);
    if (holding) pool.release(held, "");
    holding = false;
    pool.finish();
  };
#endif
  std::string failure;
  bool read = readMessageFile(path, standard_input, sink, failure) || (in_folder && isGone(path));
  endMessage(finder);
  if (!read) recorder.failed(failure);
}

// Hands the pool a file, cut into pieces when it is a large mailbox.
void giveFile(Pool& pool, int readers, FoundCounter& counter, const std::string& path,
              bool in_folder) {
  long long size = regularFileSize(path);
  if (size < 0 || (size >= kLeastStream && comesAsStream(path))) {
    readHere(pool, counter, path, false, in_folder);
    return;
  }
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
  if (size < kLeastStream)
    pool.giveSmall(fileJob(path, in_folder, false));
  else
    pool.give(fileJob(path, in_folder, false));
}

}  // namespace

void readInParallel(int readers, const std::vector<std::string>& files, FoundCounter& counter) {
  // A reader says nothing on the console itself: it writes down what it would
  // have said, and the parent says it in its place.
  std::ostringstream said;
  Pool pool(
      readers, [&said](const std::string& job) { return readJob(job, &said); },
      [&counter](std::string& records) { counter.countRecords(records); }, jobPath,
      [&said] { con_err = &said; });
  for (const std::string& path : files) {
    if (isStandardStream(path)) {
      // Standard input is read here, so that its progress shows while it comes.
      readHere(pool, counter, path, true, false);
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
    pool.giveSmall(kPathEnded);
  }
  pool.finish();
  pool.end();
}
