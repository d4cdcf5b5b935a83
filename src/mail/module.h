// What the program and its mail module hand each other: plain C, so that
// neither depends on how the other was built.
#pragma once

#include <cstddef>

extern "C" {

// The program's side of a reading: the visible text goes to text, which
// returns 0 to stop the reading; message (may be null) hears of each message
// as it starts. Both get context first.
struct PolldeckMailSink {
  void* context;
  void (*message)(void* context, const char* sender, int dated, long long date,
                  const char* date_text);
  int (*text)(void* context, const char* text, std::size_t length);
};

// The module's interface version, the first thing the program asks of it:
// nothing else is called unless it is kMailInterface.
typedef int PolldeckMailInterface(void);

// The module's entry: reads one message, the bytes [start, end) of the
// seekable file fd (to its end when end is -1), leaving fd open. A mailbox is
// cut into its messages by the program, which hands them over one by one.
// Returns kMailRead; kMailUnreadable when fd cannot be read, kMailNoMemory when
// memory ran out.
typedef int PolldeckReadMail(int fd, long long start, long long end, PolldeckMailSink* sink);
}

// The entry's name, which changes whenever the two sides above change, as does
// the interface version.
inline constexpr const char* kMailEntry = "polldeckReadMailMessage2";
inline constexpr const char* kMailInterfaceEntry = "polldeckMailInterface";
inline constexpr int kMailInterface = 2;
inline constexpr const char* kMailModule = "polldeck-mail.so";
inline constexpr int kMailUnreadable = 0;
inline constexpr int kMailRead = 1;
inline constexpr int kMailNoMemory = 2;
