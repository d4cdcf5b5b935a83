#include "messages/zip.h"

#include <exception>
#include <map>
#include <utility>

#include "messages/packet.h"
#include "messages/qwk.h"

bool isZip(std::string_view first) {
  std::string_view magic = first.substr(0, 4);
  return magic == std::string_view("PK\3\4", 4) || magic == std::string_view("PK\5\6", 4);
}

namespace {

constexpr std::size_t kBlock = 64u << 10;
// CONTROL.DAT is a few lines per conference; no more of it is kept.
constexpr std::size_t kLongestControl = 1u << 20;
// A small archive may unpack to this much whatever its size.
constexpr unsigned long long kAlwaysUnpacked = 1u << 20;

struct ZipRun {
  const PolldeckZip& zip;
  NextBlock next;
  void* reading = nullptr;
  unsigned long long stored = 0;    // bytes of the archive read so far
  unsigned long long unpacked = 0;  // bytes its entries unpacked to
  bool bomb = false;
  bool damaged = false;
  std::string buffer;
  std::string ahead;  // the first bytes of an entry, read to tell its kind
  // What reading the stored bytes threw, which must not pass through the
  // module: thrown again once the module has returned.
  std::exception_ptr thrown;

  void throwAgain() const {
    if (thrown) std::rethrow_exception(thrown);
  }
};

const void* storedBlock(void* context, std::size_t* length) {
  ZipRun& run = *static_cast<ZipRun*>(context);
  *length = 0;
  if (run.thrown) return nullptr;
  try {
    std::string_view block = run.next();
    run.stored += block.size();
    *length = block.size();
    return block.data();
  } catch (...) {
    run.thrown = std::current_exception();
    return nullptr;
  }
}

// The current entry's next block of unpacked bytes; empty at its end, and
// from the moment the archive is found damaged or too large for its size.
std::string_view unpackedBlock(ZipRun& run) {
  if (run.bomb || run.damaged) return {};
  long long got = run.zip.read(run.reading, &run.buffer[0], run.buffer.size());
  run.throwAgain();
  if (got < 0) {
    run.damaged = true;
    return {};
  }
  run.unpacked += static_cast<unsigned long long>(got);
  if (run.unpacked > kZipMostUnpacked * run.stored + kAlwaysUnpacked) {
    run.bomb = true;
    return {};
  }
  return std::string_view(run.buffer.data(), static_cast<std::size_t>(got));
}

// The entry's bytes, those read ahead first.
NextBlock entryBlocks(ZipRun& run) {
  return [&run, ahead = true]() mutable -> std::string_view {
    if (ahead) {
      ahead = false;
      if (!run.ahead.empty()) return run.ahead;
    }
    return unpackedBlock(run);
  };
}

// Reads the entry's first bytes, enough to tell whether it is a packet.
void readAhead(ZipRun& run) {
  run.ahead.clear();
  while (run.ahead.size() < 64) {
    std::string_view block = unpackedBlock(run);
    if (block.empty()) break;
    run.ahead.append(block);
  }
}

std::string upperName(const char* path) {
  std::string name(path);
  std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

bool endsWith(const std::string& name, std::string_view ending) {
  return name.size() >= ending.size() &&
         name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

void readZipBase(const PolldeckZip& zip, NextBlock next, const BaseSink& sink,
                 BaseReading& reading) {
  ZipRun run{zip, std::move(next), nullptr, 0, 0, false, false, std::string(kBlock, '\0'), {}, {}};
  PolldeckZipInput input{&run, storedBlock};
  run.reading = zip.open(&input);
  if (!run.reading) {
    run.throwAgain();
    reading.trouble = "there was not memory enough to read it";
    return;
  }
  // The module's reading ends on every way out.
  struct Closing {
    const ZipRun& run;
    ~Closing() { run.zip.close(run.reading); }
  } closing{run};
  run.throwAgain();
  std::map<unsigned, std::string> conferences;
  const char* path = nullptr;
  int status = kZipNext;
  while (!reading.stopped && !run.bomb && !run.damaged &&
         (status = zip.next_entry(run.reading, &path)) == kZipNext) {
    run.throwAgain();
    std::string name = upperName(path);
    if (name == "CONTROL.DAT") {
      std::string control;
      NextBlock blocks = entryBlocks(run);
      for (std::string_view b; control.size() < kLongestControl && !(b = blocks()).empty();)
        control.append(b.substr(0, kLongestControl - control.size()));
      conferences = qwkConferences(control);
    } else if (name == "MESSAGES.DAT" || endsWith(name, ".MSG")) {
      readQwkMessages(entryBlocks(run), conferences, sink, reading);
    } else {
      readAhead(run);
      if (isPacket(run.ahead)) readPacket(entryBlocks(run), sink, reading);
      run.ahead.clear();
    }
  }
  run.throwAgain();
  if (status == kZipDamaged) run.damaged = true;
  if (run.bomb)
    reading.trouble = "it unpacks to more than " + std::to_string(kZipMostUnpacked) +
                      " times its size, as a zip bomb does, and was read no further";
  else if (run.damaged)
    reading.trouble = std::string("it is damaged (") + zip.problem(run.reading) + ")";
}
