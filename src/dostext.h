// DOS text files, the same on every platform: on input every CR is dropped and
// a Ctrl-Z ends the text; on output every newline becomes CR LF. Files opened
// for writing are always truncated. No other module touches file modes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Reads a DOS text file in blocks.
struct DosInput {
  DosInput() = default;
  DosInput(const DosInput&) = delete;
  DosInput& operator=(const DosInput&) = delete;
  ~DosInput();

  // False when the path cannot be opened for reading (a folder included).
  bool open(const std::string& path);
  // Fills buf with up to cap characters of text; 0 at the end of the text.
  std::size_t read(char* buf, std::size_t cap);
  // True when reading stopped on an error rather than at the end.
  bool failed() const { return error; }
  void close();

  std::FILE* file = nullptr;
  bool ended = false;
  bool error = false;
};

// Reads a whole DOS text file into text. False when it cannot be opened or read.
bool readDosFile(const std::string& path, std::string& text);

// Reads a file's bytes exactly as stored, CRs and Ctrl-Z included, for a look
// at how it was written. False when it cannot be opened or read.
bool readRawFile(const std::string& path, std::string& bytes);

// Writes a DOS text file.
struct DosOutput {
  DosOutput() = default;
  DosOutput(const DosOutput&) = delete;
  DosOutput& operator=(const DosOutput&) = delete;
  ~DosOutput();

  // Creates or empties the file. False when it cannot be opened for writing.
  bool open(const std::string& path);
  void write(std::string_view text);
  void put(char c) { write(std::string_view(&c, 1)); }
  // Pushes what was written so far to the file.
  void flush();
  // False when anything written since open failed to reach the file.
  bool close();

  std::FILE* file = nullptr;
  bool error = false;
};

// Replaces the file at path with text as a whole: the new contents are written
// beside it, pushed to the disk and renamed over it only when complete, so a
// failure leaves the old file as it was and nothing beside it. The old file's
// owner and permissions are kept where the platform has them, and a symbolic
// link keeps pointing at the file it names, which gets the new text. False
// when the file cannot be written, a file that cannot be opened for writing
// (a read-only one) included.
bool replaceDosFile(const std::string& path, std::string_view text);
