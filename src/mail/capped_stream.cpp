/*
 * Implements a read-only GMime stream over a range of a file, whose bytes pass through HeaderCaps
 * before GMime gets them. cappedMailStream creates the object, attaches its Capped state and sets
 * the bounds; GMime then calls the functions that cappedClassInit put in the class. cappedRead
 * hands out bytes that are settled and has Capped::refill read more when there are none.
 * Substreams bypass all this and read the same descriptor directly.
 */
#include "mail/capped_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "mail/header_caps.h"

namespace {

// How much of the file is read at a time.
constexpr std::size_t kRead = std::size_t{1} << 16;

// The buffer is kept in order given <= settled <= filled: bytes before given are handed out, those
// up to settled are ready, and those up to filled wait until HeaderCaps has seen more of what
// follows them.
struct Capped {
  Capped(int file, gint64 from, gint64 to, char* room)
      : fd(file), start(from), end(to), buffer(room), next(from) {}

  int fd;
  gint64 start;
  gint64 end;  // -1: the file's end
  HeaderCaps caps{false};
  // HeaderCaps holds back a line's start only while it has fewer than kHeadRoom bytes of it, so
  // more than kRead bytes are then free for the next read.
  static constexpr std::size_t kBuffer = HeaderCaps::kHeadRoom + kRead;
  char* buffer;             // of kBuffer bytes
  std::size_t given = 0;    // what GMime has of the buffer
  std::size_t settled = 0;  // what it may have
  std::size_t filled = 0;
  gint64 next;  // where the file's next bytes are read from
  bool at_end = false;
  bool failed = false;
  // restart() leaves this set, so that running out of memory is still known after a rewind.
  bool ran_out = false;

  // Reads on until there is something to give; false at the end of the file
  // or on a failure.
  bool refill() {
    // One pass may settle nothing, so this goes on until something is ready. The held bytes move
    // to the front because take() resumes at the buffer's first byte.
    while (given == settled) {
      if (failed || caps.finished() || (at_end && settled == filled)) return false;
      std::size_t held = filled - settled;
      std::memmove(buffer, buffer + settled, held);
      given = settled = 0;
      filled = held;
      if (!at_end) {
        std::size_t room = kBuffer - filled;
        // Never reads past end: with end 100 and next 40 at most 60 bytes are asked for. Once next
        // reaches end, room is 0, which counts as the end of the file without a read.
        if (end >= 0) room = std::min<std::size_t>(room, static_cast<std::size_t>(end - next));
        ssize_t got = room == 0 ? 0 : ::pread(fd, buffer + filled, room, next);
        // Trying again is harmless: given and settled are 0 by now, so the held bytes stay where
        // they are.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
          failed = true;
          return false;
        }
        at_end = got == 0;
        filled += static_cast<std::size_t>(got);
        next += got;
      }
      settled = caps.take(buffer, filled, at_end);
    }
    return true;
  }

  void restart() {
    // The old caps remember the boundaries and budgets of what was already read, which would be
    // wrong for a second reading.
    caps = HeaderCaps(false);
    given = settled = filled = 0;
    next = start;
    at_end = failed = false;
  }
};

}  // namespace

extern "C" {
struct PolldeckCappedStream {
  // Must stay the first member, since GObject treats a pointer to the whole as a pointer to its
  // parent.
  GMimeStream parent;
  Capped* capped;
};
struct PolldeckCappedStreamClass {
  GMimeStreamClass parent;
};
}

namespace {

Capped& cappedOf(GMimeStream* stream) {
  return *reinterpret_cast<PolldeckCappedStream*>(stream)->capped;
}

ssize_t cappedRead(GMimeStream* stream, char* buf, std::size_t len) {
  Capped& capped = cappedOf(stream);
  try {
    if (!capped.refill()) return capped.failed ? -1 : 0;
  } catch (const std::bad_alloc&) {
    capped.ran_out = capped.failed = true;
    return -1;
  }
  std::size_t n = std::min(len, capped.settled - capped.given);
  std::memcpy(buf, capped.buffer + capped.given, n);
  capped.given += n;
  stream->position += static_cast<gint64>(n);
  return static_cast<ssize_t>(n);
}

ssize_t cappedWrite(GMimeStream*, const char*, std::size_t) { return -1; }
int cappedFlush(GMimeStream*) { return 0; }
int cappedClose(GMimeStream*) { return 0; }

// Stays false after the last byte until a read has found the end, as at_end is set only by a read
// of 0 bytes. Once caps has finished, bytes still held back do not count.
gboolean cappedEos(GMimeStream* stream) {
  Capped& capped = cappedOf(stream);
  return capped.given == capped.settled &&
         (capped.caps.finished() || capped.given == capped.filled) &&
         (capped.at_end || capped.caps.finished());
}

// The stream is read straight through; starting again from the start is all
// the going back it can do.
int cappedReset(GMimeStream* stream) {
  cappedOf(stream).restart();
  stream->position = stream->bound_start;
  return 0;
}

// Only staying put and going back to the start succeed. At position 500 with bound_start 100, 500
// is returned as it is, 100 starts again and 300 gives -1.
gint64 cappedSeek(GMimeStream* stream, gint64 offset, GMimeSeekWhence whence) {
  if (whence == GMIME_STREAM_SEEK_CUR) offset += stream->position;
  if (whence == GMIME_STREAM_SEEK_END || offset < 0) return -1;
  if (offset == stream->position) return offset;
  if (offset != stream->bound_start) return -1;
  cappedReset(stream);
  return offset;
}

gint64 cappedTell(GMimeStream* stream) { return stream->position; }

gint64 cappedLength(GMimeStream* stream) {
  const Capped& capped = cappedOf(stream);
  if (capped.end >= 0) return capped.end - capped.start;
  struct stat st;
  return ::fstat(capped.fd, &st) == 0 ? static_cast<gint64>(st.st_size) - capped.start : -1;
}

// HeaderCaps overwrites bytes in place, so positions in this stream are also offsets in the file.
// Without FALSE the part would close the shared fd when it is freed.
GMimeStream* cappedSubstream(GMimeStream* stream, gint64 start, gint64 end) {
  GMimeStream* part = g_mime_stream_fs_new_with_bounds(cappedOf(stream).fd, start, end);
  g_mime_stream_fs_set_owner(GMIME_STREAM_FS(part), FALSE);
  return part;
}

GObjectClass* parent_class = nullptr;

void cappedFinalize(GObject* object) {
  PolldeckCappedStream* stream = reinterpret_cast<PolldeckCappedStream*>(object);
  // The buffer is the caller's and is not freed here. capped is null if none was attached, which
  // delete accepts.
  delete stream->capped;
  parent_class->finalize(object);
}

void cappedInit(GTypeInstance* instance, gpointer) {
  reinterpret_cast<PolldeckCappedStream*>(instance)->capped = nullptr;
}

void cappedClassInit(gpointer klass, gpointer) {
  parent_class = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
  G_OBJECT_CLASS(klass)->finalize = cappedFinalize;
  GMimeStreamClass* stream = GMIME_STREAM_CLASS(klass);
  stream->read = cappedRead;
  stream->write = cappedWrite;
  stream->flush = cappedFlush;
  stream->close = cappedClose;
  stream->eos = cappedEos;
  stream->reset = cappedReset;
  stream->seek = cappedSeek;
  stream->tell = cappedTell;
  stream->length = cappedLength;
  stream->substream = cappedSubstream;
}

// Each copy of the reading in a process (the module's, and a test's linked in
// beside it) registers a type of its own, under a name of its own.
GType cappedStreamType() {
  static const GType type = [] {
    static const GTypeInfo info = {
        sizeof(PolldeckCappedStreamClass), nullptr, nullptr,    cappedClassInit, nullptr, nullptr,
        sizeof(PolldeckCappedStream),      0,       cappedInit, nullptr};
    // The address of info differs between copies in one process, which makes the name unique.
    std::string name =
        "PolldeckCappedStream" + std::to_string(reinterpret_cast<std::uintptr_t>(&info));
    return g_type_register_static(GMIME_TYPE_STREAM, name.c_str(), &info, GTypeFlags(0));
  }();
  return type;
}

}  // namespace

GMimeStream* cappedMailStream(int fd, gint64 start, gint64 end, std::vector<char>& buffer) {
  // Resized only while too small, so later streams leave its memory in place. Two streams read in
  // turns must not share it: each would overwrite the other's bytes.
  if (buffer.size() < Capped::kBuffer) buffer.resize(Capped::kBuffer);
  std::unique_ptr<Capped> capped(new Capped(fd, start, end, buffer.data()));
  auto* stream = static_cast<PolldeckCappedStream*>(g_object_new(cappedStreamType(), nullptr));
  stream->capped = capped.release();
  g_mime_stream_construct(GMIME_STREAM(stream), start, end);
  return GMIME_STREAM(stream);
}

bool cappedStreamRanOut(GMimeStream* stream) { return cappedOf(stream).ran_out; }
