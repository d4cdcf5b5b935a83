// Message bases built byte by byte for the tests, as their layouts give
// them: JAM headers and texts, stored *.MSG messages, FidoNet packets, QWK
// messages, and zip archives of any of them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#ifdef POLLDECK_ZIP_TESTS
#include <archive.h>
#include <archive_entry.h>
#endif

// Low byte first, so 2026 (0x07ea) gives ea 07; bits above the sixteenth are lost. The braces make
// a string of exactly two characters, which keeps zero bytes.
inline std::string bytes16(unsigned v) {
  return {static_cast<char>(v & 255), static_cast<char>(v >> 8)};
}
// The low half goes first, so all four bytes run from lowest to highest.
inline std::string bytes32(std::uint32_t v) { return bytes16(v & 0xffff) + bytes16(v >> 16); }
// Text longer than the field is cut, and text that fills it gets no closing NUL; shorter text is
// filled up with NULs.
inline std::string padded(const std::string& text, std::size_t size) {
  std::string field = text.substr(0, size);
  field.resize(size, '\0');
  return field;
}

// --- JAM ---

inline std::string subfield(unsigned id, const std::string& data) {
  // Eight bytes stand before the data: id, a zero word and the data's length. "Ann" thus takes 11
  // bytes.
  return bytes16(id) + bytes16(0) + bytes32(static_cast<std::uint32_t>(data.size())) + data;
}

// The fixed part is 76 bytes, with the length of all subfields at byte 8, the attribute at 52 and
// the text's offset and length at 60 and 64. Tests that damage a header count on these places.
inline std::string jamHeader(const std::string& subfields, std::uint32_t written,
                             std::uint32_t attribute, std::uint32_t text_offset,
                             std::uint32_t text_length) {
  // The length 4 is given because the constructor would otherwise stop at the NUL.
  std::string h = std::string("JAM\0", 4) + bytes16(1) + bytes16(0);
  h += bytes32(static_cast<std::uint32_t>(subfields.size()));
  for (int i = 0; i < 6; ++i) h += bytes32(0);
  h += bytes32(written) + bytes32(0) + bytes32(0) + bytes32(1) + bytes32(attribute) + bytes32(0);
  h += bytes32(text_offset) + bytes32(text_length) + bytes32(0) + bytes32(0);
  return h + subfields;
}

// A header file and its text file grown side by side. The header file opens with the base's own
// 1024 bytes, and message headers follow it without gaps.
struct Jam {
  std::string jhr = std::string("JAM\0", 4) + std::string(1020, '\0');
  std::string jdt;
  void add(const std::string& from, const std::string& address, std::uint32_t written,
           const std::string& text, std::uint32_t attribute = 0) {
    std::string fields = subfield(2, from) + subfield(3, "All") + subfield(6, "Poll");
    // Without an address the subfield is left out altogether, not written empty.
    if (!address.empty()) fields = subfield(0, address) + fields;
    // The text's offset is the size of jdt before the text is added, so the header has to be made
    // first.
    jhr += jamHeader(fields, written, attribute, static_cast<std::uint32_t>(jdt.size()),
                     static_cast<std::uint32_t>(text.size()));
    jdt += text;
  }
};

inline std::string storedHeader(const std::string& from, const std::string& date, unsigned net,
                                unsigned node) {
  // Names, subject and date take 164 bytes, the six words 12 and the rest 14, which makes 190. The
  // writer's node comes before the net.
  std::string h = padded(from, 36) + padded("All", 36) + padded("Poll", 72) + padded(date, 20);
  h += bytes16(0) + bytes16(1) + bytes16(node) + bytes16(0) + bytes16(net) + bytes16(250);
  return h + std::string(8, '\0') + bytes16(0) + bytes16(0) + bytes16(0);
}

// Each kind comes to 58 bytes: 20 up to and including the type word 2 at byte 18, then 18 common
// to all, then 20 of its own. Kinds other than 2 and 22 get the 2+ ending.
inline std::string packetHeader(int kind) {
  std::string h;
  if (kind == 22) {
    h = bytes16(1) + bytes16(2) + bytes16(0) + bytes16(0) + std::string(8, '\0') + bytes16(2) +
        bytes16(2);
  } else {
    // The month counts from 0, so 11 is December; it lies at byte 6.
    h = bytes16(1) + bytes16(2) + bytes16(2026) + bytes16(11) + bytes16(20) + bytes16(11) +
        bytes16(30) + bytes16(0) + bytes16(0) + bytes16(2);
  }
  h += bytes16(250) + bytes16(250) + std::string(2, '\0') + std::string(8, '\0') + bytes16(2) +
       bytes16(2);
  if (kind == 2) return h + std::string(20, '\0');
  if (kind == 22) return h + padded("fidonet", 8) + padded("fidonet", 8) + std::string(4, '\0');
  // 2+: the capability word and its byte-swapped copy say so.
  return h + bytes16(0) + std::string("\0\1", 2) + std::string(2, '\0') + bytes16(1) + bytes16(2) +
         bytes16(2) + bytes16(0) + bytes16(0) + std::string(4, '\0');
}

inline std::string packed(const std::string& from, unsigned net, unsigned node,
                          const std::string& date, const std::string& text) {
  // Seven words make the first 14 bytes; the date's fixed 20 follow, so the first name starts at
  // byte 34.
  std::string m = bytes16(2) + bytes16(node) + bytes16(1) + bytes16(net) + bytes16(250) +
                  bytes16(0) + bytes16(0);
  // Each NUL is added as a character, since one inside a literal would end the literal there.
  m += padded(date, 20) + "All" + '\0' + from + '\0' + "Poll" + '\0';
  return m + text + '\0';
}

inline std::string qwkMessage(const std::string& from, const std::string& date,
                              const std::string& time, unsigned conference, const std::string& text,
                              char flag = '\xe1') {
  std::string body = text;
  // Rounds up to whole blocks of 128: 201 bytes become 256, and an empty text stays empty.
  body.resize((body.size() + 127) / 128 * 128, ' ');
  std::string h = " " + padded("1", 7) + date + time + padded("ALL", 25);
  // Header fields are filled with blanks, where padded would fill them with NULs.
  auto blank = [](std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
  };
  // The fields add up to 128 bytes only when date has 8 characters and time has 5, as neither is
  // padded here. The block count includes the header, so a text of 256 bytes gives 3.
  h = " " + blank("1", 7) + date + time + blank("ALL", 25) + blank(from, 25) + blank("Poll", 25) +
      blank("", 12) + blank("", 8) + blank(std::to_string(body.size() / 128 + 1), 6) + flag +
      bytes16(conference) + bytes16(1) + ' ';
  return h + body;
}

#ifdef POLLDECK_ZIP_TESTS
// A zip archive of the entries (name, bytes), each deflated.
inline std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  // The writer gets a buffer of fixed size, so a megabyte is added to the entries' bytes for
  // headers and the directory.
  std::size_t size = 1u << 20;
  for (const auto& entry : entries) size += entry.second.size();
  std::string zip(size, '\0');
  std::size_t used = 0;
  archive* writer = archive_write_new();
  archive_write_set_format_zip(writer);
  archive_write_set_options(writer, "zip:compression=deflate");
  // From here the writer holds the addresses of zip's bytes and of used, so zip must not change
  // size until the writer is closed.
  archive_write_open_memory(writer, &zip[0], zip.size(), &used);
  for (const auto& [name, bytes] : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_write_header(writer, entry);
    archive_write_data(writer, bytes.data(), bytes.size());
    archive_entry_free(entry);
  }
  // Closing writes the archive's directory and brings used up to date, so the cut to used bytes
  // can only come after it.
  archive_write_close(writer);
  archive_write_free(writer);
  zip.resize(used);
  return zip;
}
#endif
