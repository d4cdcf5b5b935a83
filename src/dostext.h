// DOS text files, the same on every platform: on input every CR is dropped and
// a Ctrl-Z ends the text; on output every newline becomes CR LF. Files opened
// for writing are always truncated (a rewritten one when it is closed). No
// other module touches file modes, but the block reader (blocks.h), which
// takes bytes as they are stored.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "replace.h"

// The two characters whose bytes in a file are not text as they stand: a CR is
// dropped wherever it stands, and a Ctrl-Z ends the text.
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kCtrlZ = 26;
inline bool isDosControl(char c) { return c == kCarriageReturn || c == kCtrlZ; }

// "-", which READ and POLL take for standard input and standard output.
inline bool isStandardStream(std::string_view path) { return path == "-"; }

// Turns n stored bytes into text: every CR dropped, nothing from the first
// Ctrl-Z on (ends is set then). text may be stored itself; it receives at most n
// characters. Returns how many it received.
std::size_t toDosText(const char* stored, std::size_t n, char* text, bool& ends);

// Reads a whole DOS text file into text. False when it cannot be opened or read.
bool readDosFile(const std::string& path, std::string& text);

// True when the file's text, read as every input is (CRs dropped, nothing
// from a Ctrl-Z on), begins with start; only that much of it is read. False
// when it cannot be read.
bool dosTextBeginsWith(const std::string& path, std::string_view start);

// The file's text, read as every input is, from its start and up to most
// characters of it. False when it cannot be read.
bool dosTextStart(const std::string& path, std::size_t most, std::string& text);

// The same for a file's bytes as stored.
bool dosBytesBeginWith(std::string_view bytes, std::string_view start);

// True when path names a regular file (through a symbolic link too) of at
// least one byte.
bool fileHasBytes(const std::string& path);

// Reads a file's bytes exactly as stored, CRs and Ctrl-Z included, for a look
// at how it was written. False when it cannot be opened or read.
bool readRawFile(const std::string& path, std::string& bytes);

// The bytes DosOutput writes for text: every newline as CR LF.
std::string dosFileBytes(std::string_view text);

// Writes a DOS text file.
struct DosOutput {
  DosOutput() = default;
  DosOutput(const DosOutput&) = delete;
  DosOutput& operator=(const DosOutput&) = delete;
  ~DosOutput();

  // Creates or empties the file where its spot is (see findSpot): never
  // through another user's link in a shared folder, nor through a link put at
  // its name meanwhile. False when it cannot be opened for writing.
  bool open(const std::string& path);
  // The same for a file written whole and at once, such as a report: its old
  // text is cut off behind the new one when it is closed, not before. A file
  // system that pushes a file emptied and written again to the disk as it is
  // closed, so that a crash cannot leave it empty (ext4 does), then has no
  // cause to: that push took up to a quarter of the time of a small READ.
  bool openToRewrite(const std::string& path);
  // Opens the device or pipe at the spot to write into it (see openDeviceAt).
  bool openDevice(const FileSpot& spot);
  void write(std::string_view text);
  void put(char c) { write(std::string_view(&c, 1)); }
  // Pushes what was written so far to the file.
  void flush();
  // False when anything written since open failed to reach the file.
  bool close();

  std::FILE* file = nullptr;
  bool error = false;
  bool cut_at_close = false;
};

// Replaces the file at path with text as a whole, as replaceFile does (see
// replace.h); kNone when done.
ReplaceFailure replaceDosFile(const std::string& path, std::string_view text);

// True when path names an existing folder (through a symbolic link too).
bool isFolder(const std::string& path);

// True when path names a regular file (through a symbolic link too) or
// nothing yet: a file that replaceDosFile can put in its place.
bool isRegularOrMissing(const std::string& path);

// True when both paths name one existing file, also through another spelling
// of the path, a hard link or a symbolic link. False when either cannot be
// examined.
bool sameFile(const std::string& a, const std::string& b);
