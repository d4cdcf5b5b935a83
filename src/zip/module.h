// What the program and its zip module hand each other: plain C, so that
// neither depends on how the other was built. The module reads zip archives
// through libarchive, which a run then loads only when it meets a zip.
#pragma once

#include <cstddef>

extern "C" {

// Where the archive's stored bytes come from: next gives the next block and
// its length, 0 at the end.
struct PolldeckZipInput {
  void* context;
  const void* (*next)(void* context, std::size_t* length);
};

// The reading of one archive, entry after entry: open starts it (null when
// memory runs out); next_entry moves to the next entry and gives its name,
// valid until the next call, returning kZipNext, kZipEnded or kZipDamaged;
// read puts up to n bytes of the entry into out and returns how many, 0 at
// its end, -1 when the archive is damaged there; problem says what went
// wrong; close ends the reading.
struct PolldeckZip {
  void* (*open)(PolldeckZipInput* input);
  int (*next_entry)(void* zip, const char** name);
  long long (*read)(void* zip, void* out, std::size_t n);
  const char* (*problem)(void* zip);
  void (*close)(void* zip);
};

typedef int PolldeckZipInterface(void);
typedef const PolldeckZip* PolldeckZipEntry(void);
}

inline constexpr const char* kZipModule = "polldeck-zip.so";
inline constexpr const char* kZipInterfaceEntry = "polldeckZipInterface";
inline constexpr int kZipInterface = 1;
inline constexpr const char* kZipEntry = "polldeckZip1";
inline constexpr int kZipEnded = 0;
inline constexpr int kZipNext = 1;
inline constexpr int kZipDamaged = -1;
