// The readers of message bases on bases built here byte by byte: what each
// message's start and text are, and what a damaged base leaves out.
#include "messages/base.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base_builders.h"
#include "messages/base_files.h"
#include "messages/jam.h"
#include "messages/packet.h"
#include "messages/qwk.h"
#include "messages/stored.h"
#include "messages/zip.h"
#include "support.h"

#ifdef POLLDECK_ZIP_TESTS
#include "zip/archive.h"
#include "zip/load.h"
#endif

namespace {

// What a reading handed on: one line per message start, then its text.
struct Seen {
  // Starts and text go into one string, so their order is tested as well: a message by Ann with
  // date 1 and no area gives "[Ann|1|]one".
  std::string log;
  // Filled in by the reader: the messages counted, those skipped, and whether and why it stopped.
  BaseReading reading;
  // The callbacks hold this object's address, so it must stay in place until the reader is done
  // with the sink.
  BaseSink sink() {
    BaseSink s;
    s.message = [this](const BaseMessage& m) {
      // A message without a date shows "-", so that whatever its date field holds is not compared.
      log += "[" + m.writer + "|" + (m.dated ? std::to_string(m.date) : "-") + "|" + m.area + "]";
    };
    // Pieces are joined as they come, so a test does not depend on how a reader cuts the text.
    // Returning true asks for more; false would stop the reading.
    s.text = [this](std::string_view text) {
      log.append(text);
      return true;
    };
    return s;
  }
};

// Stands in for a text file. The bytes are held by reference and the size is taken once, so the
// string must outlive the result and not change meanwhile.
PlacedBytes placed(const std::string& bytes) {
  PlacedBytes p;
  p.size = bytes.size();
  p.read = [&bytes](std::uint64_t at, std::size_t n, std::string& into) {
    // Appends to what into already holds. A read over the end gives fewer bytes and still returns
    // true, and a start beyond the end throws, so a reader has to compare with size first.
    into.append(bytes, static_cast<std::size_t>(at), n);
    return true;
  };
  return p;
}

// A null jdt stands for a base whose text file is missing, which differs from one that is empty.
Seen readJamOf(const std::string& jhr, const std::string* jdt) {
  Seen seen;
  PlacedBytes text = jdt ? placed(*jdt) : PlacedBytes();
  readJam(blocksOfBytes(jhr), jdt ? &text : nullptr, seen.sink(), seen.reading);
  return seen;
}

// Lines that begin with the byte 1 and the SEEN-BY line are not shown, and both CR and CR LF
// become one newline. Bob has no address, so his name stands alone. The deleted message counts
// neither as read nor as skipped.
TEST(JamBase, MessagesInOrderWithWriterDateAndShownText) {
  Jam jam;
  jam.add("Ann Lee", "2:250/1", 1000,
          "\x01MSGID: 2:250/1 1\rHello\r... PD001:AB\rSEEN-BY: 250/1\r\x01PATH: 250/1\r");
  jam.add("Bob", "", 2000, "plain\r\nline");
  jam.add("Gone", "2:250/9", 3000, "... PD001:BB\r", 0x80000000u);
  Seen seen = readJamOf(jam.jhr, &jam.jdt);
  EXPECT_EQ("[Ann Lee (2:250/1)|1000|]Hello\n... PD001:AB\n[Bob|2000|]plain\nline", seen.log);
  EXPECT_EQ(2, seen.reading.messages);
  EXPECT_EQ(0, seen.reading.skipped);
}

// A damaged message costs one in skipped and no more: the messages before and after it still come
// through with their text.
TEST(JamBase, DamageLeavesOutOnlyWhatItTouches) {
  struct Case {
    const char* what;
    std::string jhr;
    bool with_text;
    const char* log;
    long long skipped;
  };
  // Only its text file is used: "one" and "two" with their CRs, eight bytes, at offsets 0 and 4.
  // The headers are put together anew for each case.
  Jam good;
  good.add("Ann", "", 1, "one\r");
  good.add("Bob", "", 2, "two\r");
  std::string jdt = good.jdt;
  std::string base = std::string("JAM\0", 4) + std::string(1020, '\0');
  std::string ann = jamHeader(subfield(2, "Ann"), 1, 0, 0, 4);
  std::string bob = jamHeader(subfield(2, "Bob"), 2, 0, 4, 4);
  // Offset 6 and length 4 reach to byte 10, two past the end of the text file.
  std::string past = jamHeader(subfield(2, "Cy"), 3, 0, 6, 4);
  std::string longer = jamHeader(subfield(2, "Cy"), 3, 0, 0, 0xffffffffu);
  // The subfield claims more bytes than the header gives its subfields.
  std::string overrun = jamHeader(subfield(2, "Cy"), 3, 0, 0, 4);
  // The first subfield starts at byte 76 and its length lies four bytes further on. It now claims
  // 40 bytes where the header gives all subfields 10; that total stays right.
  overrun.replace(76 + 4, 4, bytes32(40));
  // Five bytes of garbage count as one damage, and the next header is still found. Cuts at 30 and
  // 80 fall on either side of the fixed part's 76 bytes. Without a text file both messages are
  // skipped, not shown empty. A file that ends inside the base's own header gives nothing and
  // counts nothing, while a wrong mark there counts once and the messages are read.
  std::vector<Case> cases = {
      {"text past the file's end", base + ann + past + bob, true, "[Ann|1|]one\n[Bob|2|]two\n", 1},
      {"text longer than the file", base + ann + longer + bob, true, "[Ann|1|]one\n[Bob|2|]two\n",
       1},
      {"a subfield past its header", base + ann + overrun + bob, true, "[Ann|1|]one\n[Bob|2|]two\n",
       1},
      {"garbage between headers", base + ann + "xyzzy" + bob, true, "[Ann|1|]one\n[Bob|2|]two\n",
       1},
      {"cut inside a header", base + ann + bob.substr(0, 30), true, "[Ann|1|]one\n", 1},
      {"cut inside the subfields", base + ann + bob.substr(0, 80), true, "[Ann|1|]one\n", 1},
      {"no text file", base + ann + bob, false, "", 2},
      {"only the base's header", base, true, "", 0},
      {"shorter than the base's header", base.substr(0, 100), true, "", 0},
      {"a damaged base header", "JAM!" + base.substr(4) + ann + bob, true,
       "[Ann|1|]one\n[Bob|2|]two\n", 1},
  };
  for (const Case& c : cases) {
    Seen seen = readJamOf(c.jhr, c.with_text ? &jdt : nullptr);
    EXPECT_EQ(c.log, seen.log) << c.what;
    EXPECT_EQ(c.skipped, seen.reading.skipped) << c.what;
  }
}

TEST(JamBase, TextFileReadFromAnyPlaceGivesItsBytes) {
  ScratchDir dir;
  std::string bytes;
  // Running numbers up to some 600 KB, so that bytes taken from a wrong place would differ from
  // those expected.
  for (int i = 0; bytes.size() < (600u << 10); ++i) bytes += std::to_string(i) + ",";
  dir.write("POLLS.jdt", bytes);
  PlacedBytes placed_file;
  ASSERT_TRUE(placedBytesOf(dir.file("POLLS.jdt"), placed_file));
  EXPECT_EQ(bytes.size(), placed_file.size);
  // In order, back again, across the held window's end, larger than it, the last byte.
  const std::pair<std::uint64_t, std::size_t> reads[] = {
      {0, 10},        {5000, 3000},          {100, 7},   {262140, 10},
      {1000, 400000}, {bytes.size() - 1, 1}, {300000, 0}};
  for (const auto& [at, n] : reads) {
    // The "x" shows that a read appends to the string and does not replace what is there.
    std::string got = "x";
    ASSERT_TRUE(placed_file.read(at, n, got)) << at;
    EXPECT_EQ("x" + bytes.substr(static_cast<std::size_t>(at), n), got) << at << " " << n;
  }
}

// --- text ---

TEST(BaseText, LinesThatAreNoTextLeftOutAcrossAnyPieces) {
  // Only an AREA line at the very start names the area; the later one is text. "SEEN-BYE" and the
  // bare "SEEN" begin like a SEEN-BY line and have to be shown all the same.
  std::string text =
      "AREA:POLLS\r\x01MSGID: 1\rSEEN-BYE is text\rSEEN\rSEEN-BY: 1/2 3\r\nAREA:not the area\r"
      "\x01PATH: 1/2\rlast";
  // Every way of cutting the text in two gives the same.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    Seen seen;
    BaseSink sink = seen.sink();
    BaseText shown(sink, seen.reading);
    // The area "old" gives way to the one from the text, so the message's start can only be handed
    // on once its first line is known.
    shown.begin(BaseMessage{"W", false, 0, "old"}, true);
    shown.feed(text.substr(0, cut));
    shown.feed(text.substr(cut));
    // Ends the message; the last line has no line end that would close it.
    shown.finish();
    EXPECT_EQ("[W|-|POLLS]SEEN-BYE is text\nSEEN\nAREA:not the area\nlast", seen.log) << cut;
  }
}

TEST(BaseText, FidoDatesInBothLayouts) {
  struct Case {
    const char* field;
    bool read;
    std::int64_t seconds;
  };
  // Dates are read as UTC, in seconds since 1970. The second layout has no seconds, so its value
  // is 56 less than the first. Year 86 is 1986, while 79 is 2079. A 31st of February is refused,
  // not moved on into March.
  const Case cases[] = {
      {"01 Jan 86  02:34:56", true, 504930896},  {"Wed  1 Jan 86 02:34", true, 504930840},
      {"29 Feb 24  23:59:59", true, 1709251199}, {"15 Jun 79  00:00:00", true, 3454012800},  // 2079
      {"31 Feb 24  00:00:00", false, 0},         {"01 Foo 86  02:34:56", false, 0},
      {"01 Jan 86  25:00:00", false, 0},         {"", false, 0},
  };
  for (const Case& c : cases) {
    std::int64_t seconds = 0;
    EXPECT_EQ(c.read, fidoDate(c.field, seconds)) << c.field;
    // The value is compared only where the date was read; nothing is asked of it after a failure.
    if (c.read) {
      EXPECT_EQ(c.seconds, seconds) << c.field;
    }
  }
}

TEST(BaseText, AddressOfTheSystemTheTextWasWrittenOn) {
  // The MSGID goes before the Origin line, which is used when the MSGID holds no address. A point
  // of 0 and the domain after @ are dropped. In an Origin line the last parentheses count. A MSGID
  // in the middle of a line is text, and an address that runs on into a letter is none.
  const std::pair<const char*, const char*> cases[] = {
      {"\x01MSGID: 2:250/8.0 27be7900\r * Origin: x (1:2/3)\r", "2:250/8"},
      {"\x01MSGID: 2:250/8.5@fidonet 1\r", "2:250/8.5"},
      {"\x01MSGID: <abc@example.org> 1\rhi\r * Origin: Home (2:250/9.0)", "2:250/9"},
      {"hi\r * Origin: Home (of (the) polls) (21:1/100.3@fsxnet)\r", "21:1/100.3"},
      {"text \x01MSGID: 2:250/8 1\r", ""},
      {" * Origin: no address\r", ""},
      {"\x01MSGID: 2:250/8x 1\r", ""},
      {"", ""},
  };
  for (const auto& [text, address] : cases) EXPECT_EQ(address, textAddress(text)) << text;
}

// --- stored messages ---

TEST(StoredMessage, HeaderAndTextUpToNul) {
  // The case that is one byte too short rests on this size, so nothing further is tested if the
  // builder gives another.
  ASSERT_EQ(190u, storedHeader("", "", 0, 0).size());
  struct Case {
    const char* what;
    std::string bytes;
    const char* log;
    long long skipped;
  };
  std::string header = storedHeader("Ann Lee", "01 Jan 86  02:34:56", 250, 7);
  // The text ends at the first NUL, so "tail" is not shown, but the file's end will do as well.
  // Net and node come from the header; where both are 0 the writer's address is taken from the
  // MSGID, not from the differing Origin line. At 189 bytes the file counts as damaged and no
  // message is started.
  const Case cases[] = {
      {"whole", header + "\x01INTL 2:250/1 2:250/7\r... PD001:AB\r" + std::string("\0tail", 5),
       "[Ann Lee (250/7)|504930896|CHAT]... PD001:AB\n", 0},
      {"no NUL", header + "text", "[Ann Lee (250/7)|504930896|CHAT]text", 0},
      {"undated", storedHeader("Bob", "someday", 1, 2) + "x\r", "[Bob (1/2)|-|CHAT]x\n", 0},
      {"echomail as crashmail stores it",
       storedHeader("Bob Roe", "20 Dec 26  11:39:37", 0, 0) +
           "\x01MSGID: 2:250/8.0 27be7900\rtext\r * Origin: Bob (2:250/9)\r\x01PATH: 250/1\r",
       "[Bob Roe (2:250/8)|1797766777|CHAT]text\n * Origin: Bob (2:250/9)\n", 0},
      {"shorter than a header", header.substr(0, 189), "", 1},
  };
  for (const Case& c : cases) {
    Seen seen;
    readStoredMessage(blocksOfBytes(c.bytes), "CHAT", seen.sink(), seen.reading);
    EXPECT_EQ(c.log, seen.log) << c.what;
    EXPECT_EQ(c.skipped, seen.reading.skipped) << c.what;
  }
}

// --- packets ---

TEST(Packet, EveryHeaderTypeAndItsMessages) {
  // The three kinds differ in their headers only, so the same two messages must give the same log.
  // Bob's has no AREA line and so no area, and his date, in the other layout, is 60 seconds later.
  for (int kind : {2, 20, 22}) {
    std::string header = packetHeader(kind);
    ASSERT_EQ(58u, header.size());
    std::string pkt = header +
                      packed("Ann", 250, 7, "20 Dec 26  11:30:00", "AREA:POLLS\r... PD001:AB\r") +
                      packed("Bob", 250, 8, "Sun 20 Dec 26 11:31", "\x01PID: x\rhi\r") + bytes16(0);
    EXPECT_TRUE(isPacket(pkt)) << kind;
    Seen seen;
    readPacket(blocksOfBytes(pkt), seen.sink(), seen.reading);
    EXPECT_EQ("[Ann (250/7)|1797766200|POLLS]... PD001:AB\n[Bob (250/8)|1797766260|]hi\n", seen.log)
        << kind;
    EXPECT_EQ(0, seen.reading.skipped) << kind;
  }
}

TEST(Packet, DamagedPacketsGiveWhatComesBeforeTheDamage) {
  std::string one = packed("Ann", 1, 1, "20 Dec 26  11:30:00", "one\r");
  std::string two = packed("Bob", 1, 2, "20 Dec 26  11:30:00", "two\r");
  std::string header = packetHeader(2);
  const std::string first = "[Ann (1/1)|1797766200|]one\n";
  struct Case {
    const char* what;
    std::string pkt;
    std::string log;
    long long skipped;
  };
  // A message cut short is left out whole: the log holds no start for Bob even where part of his
  // text is there. A missing end mark after a whole message is no damage. For the missing NUL, 34
  // bytes bring the message up to its first name, where 300 bytes without a NUL follow.
  const Case cases[] = {
      {"no end mark", header + one + two, first + "[Bob (1/2)|1797766200|]two\n", 0},
      {"cut in a message's text", header + one + two.substr(0, two.size() - 3), first, 1},
      {"cut in a message's header", header + one + two.substr(0, 10), first, 1},
      {"no packed message after", header + one + "\x07\x00" + two, first, 1},
      {"a name without its NUL", header + one + two.substr(0, 34) + std::string(300, 'x') + '\0',
       first, 1},
      {"cut in the packet header", header.substr(0, 40), "", 1},
  };
  for (const Case& c : cases) {
    Seen seen;
    readPacket(blocksOfBytes(c.pkt), seen.sink(), seen.reading);
    EXPECT_EQ(c.log, seen.log) << c.what;
    EXPECT_EQ(c.skipped, seen.reading.skipped) << c.what;
  }
}

TEST(Packet, OtherFilesAreNoPackets) {
  // The smallest packet: the 58 bytes of the header and the end mark. Each file below differs from
  // it in one place or is something else.
  std::string pkt = packetHeader(2) + bytes16(0);
  EXPECT_TRUE(isPacket(pkt));
  std::string month = pkt;
  month[6] = 12;  // months are counted from 0
  std::string type = pkt;
  // The type word at byte 18 has to be 2.
  type[18] = 1;
  // 59 bytes are one short of the header and the word after it. That word may start a message or
  // end the packet, and "Fr" does neither.
  const std::string others[] = {"",
                                pkt.substr(0, 59),
                                month,
                                type,
                                std::string(pkt).replace(58, 2, "Fr"),
                                "From ann@example.org Sun Dec 20 11:30:00 2026\n"};
  for (const std::string& other : others) EXPECT_FALSE(isPacket(other)) << other;
}

// --- QWK ---

const char* const kControl =
    "My BBS\r\nTown\r\n555\r\nSysop\r\n1,MYBBS\r\n12-20-2026,11:30:00\r\nANN\r\n\r\n0\r\n2\r\n"
    "1\r\n0\r\nMain\r\n7\r\nPolls\r\n";

TEST(Qwk, MessagesWithTheirConferencesAndDamage) {
  std::string control = kControl;
  // The count on the eleventh line is one less than the number of conferences, so its 1 stands for
  // two pairs of number and name: 0 Main and 7 Polls.
  std::map<unsigned, std::string> conferences = qwkConferences(control);
  // Checked before the lookup, since asking the map for a missing number would add it.
  ASSERT_EQ(2u, conferences.size());
  EXPECT_EQ("Polls", conferences[7]);
  // The first block of the message file belongs to no message; messages start at byte 128.
  std::string first(128, ' ');
  std::string ann = qwkMessage("ANN LEE", "12-20-26", "11:30", 7, "Hi\xe3... PD001:AB\xe3");
  // Conference 3 is not in the control file, so the log shows its number in place of a name.
  std::string bob = qwkMessage("BOB", "12-21-26", "09:05", 3, std::string(200, 'b') + "\xe3");
  // The flag e2 marks the message as deleted: it is neither shown nor counted as damage.
  std::string gone = qwkMessage("CY", "12-21-26", "09:05", 7, "... PD001:BB\xe3", '\xe2');
  // The text is 16 bytes long with its e3 line ends, so 112 blanks fill the block, and they are
  // handed on as text. For Bob 201 bytes leave 55 of 256.
  const std::string shown_ann =
      "[ANN LEE|1797766200|Polls]Hi\n... PD001:AB\n" + std::string(112, ' ');
  const std::string shown_bob =
      "[BOB|1797843900|3]" + std::string(200, 'b') + "\n" + std::string(55, ' ');
  struct Case {
    const char* what;
    std::string dat;
    std::string log;
    long long skipped;
  };
  // Two blocks of noise in a row count as one damage, and Bob is found behind them. His message
  // takes 384 bytes, so a cut at 200 falls in his text and one at 100 in his header; either way he
  // is left out whole.
  const Case cases[] = {
      {"whole", first + ann + gone + bob, shown_ann + shown_bob, 0},
      {"a block of noise", first + ann + std::string(256, 'x') + bob, shown_ann + shown_bob, 1},
      {"cut in a text", first + ann + bob.substr(0, 200), shown_ann, 1},
      {"cut in a header", first + ann + bob.substr(0, 100), shown_ann, 1},
      {"only the first block", first, "", 0},
  };
  for (const Case& c : cases) {
    Seen seen;
    readQwkMessages(blocksOfBytes(c.dat), conferences, seen.sink(), seen.reading);
    EXPECT_EQ(c.log, seen.log) << c.what;
    EXPECT_EQ(c.skipped, seen.reading.skipped) << c.what;
  }
}

// --- every reader ---

TEST(BaseReaders, NothingMoreReachesASinkThatAskedForNoMore) {
  // The sink refuses its first piece. After that neither the held "SE" nor Bob's message may reach
  // it, and the reading has to be marked as stopped.
  Jam jam;
  // Each first text ends in a line too short to tell yet whether it shows.
  jam.add("Ann", "", 1, "one\rSE");
  jam.add("Bob", "", 2, "two\r");
  std::string pkt = packetHeader(2) + packed("Ann", 1, 1, "", "one\rSE") +
                    packed("Bob", 1, 2, "", "two\r") + bytes16(0);
  std::string dat = std::string(128, ' ') + qwkMessage("ANN", "12-20-26", "11:30", 7, "one\xe3SE") +
                    qwkMessage("BOB", "12-20-26", "11:30", 7, "two\xe3");
  std::string msg = storedHeader("Ann", "", 1, 1) + "one\rSE";
  // Made after both messages are added, because it takes the text's size now.
  PlacedBytes text = placed(jam.jdt);
  using Read = std::function<void(const BaseSink&, BaseReading&)>;
  // Wrapped to one signature, so that a single loop can put the same question to each reader.
  const std::pair<const char*, Read> readers[] = {
      {"JAM",
       [&](const BaseSink& s, BaseReading& r) { readJam(blocksOfBytes(jam.jhr), &text, s, r); }},
      {"packet", [&](const BaseSink& s, BaseReading& r) { readPacket(blocksOfBytes(pkt), s, r); }},
      {"QWK",
       [&](const BaseSink& s, BaseReading& r) { readQwkMessages(blocksOfBytes(dat), {}, s, r); }},
      {"stored",
       [&](const BaseSink& s, BaseReading& r) { readStoredMessage(blocksOfBytes(msg), "", s, r); }},
  };
  for (const auto& [what, read] : readers) {
    int starts = 0, pieces = 0;
    BaseSink sink;
    sink.message = [&starts](const BaseMessage&) { ++starts; };
    sink.text = [&pieces](std::string_view) {
      ++pieces;
      // Refuses more text from the first piece on, so a second call would show in pieces.
      return false;
    };
    BaseReading reading;
    read(sink, reading);
    EXPECT_EQ(1, starts) << what;
    EXPECT_EQ(1, pieces) << what;
    EXPECT_TRUE(reading.stopped) << what;
  }
}

#ifdef POLLDECK_ZIP_TESTS

// --- zip ---

Seen readZipOf(const std::string& zip) {
  // Goes through the reading linked into the tests, so no module has to be found and loaded.
  Seen seen;
  readZipBase(*zipReader(), blocksOfBytes(zip), seen.sink(), seen.reading);
  return seen;
}

TEST(ZipBase, QwkPacketsRepliesAndBundlesOfPackets) {
  std::string first(128, ' ');
  // The text is 13 bytes with its line end, which leaves the 115 blanks in the logs below.
  std::string dat = first + qwkMessage("ANN", "12-20-26", "11:30", 7, "... PD001:AB\xe3");
  std::string qwk_ann = "[ANN|1797766200|Polls]... PD001:AB\n" + std::string(115, ' ');
  std::string pkt =
      packetHeader(2) + packed("Bob", 1, 2, "20 Dec 26  11:30:00", "two\r") + bytes16(0);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    std::string log;
  };
  // Entries are used in the order they lie in the archive: messages that come before CONTROL.DAT
  // show the number 7 where the others show "Polls". Names match in capitals or small letters, and
  // a packet may lie in a folder. Other entries are passed over, and an archive without one of
  // ours gives an empty log and no trouble.
  const Case cases[] = {
      {"a QWK packet", {{"CONTROL.DAT", kControl}, {"MESSAGES.DAT", dat}, {"1.NDX", "x"}}, qwk_ann},
      {"its messages before CONTROL.DAT",
       {{"messages.dat", dat}, {"control.dat", kControl}},
       "[ANN|1797766200|7]... PD001:AB\n" + std::string(115, ' ')},
      {"a REP reply",
       {{"MYBBS.MSG", dat}},
       "[ANN|1797766200|7]... PD001:AB\n" + std::string(115, ' ')},
      {"a bundle of packets",
       {{"a/0001.pkt", pkt}, {"readme.txt", "hello"}, {"0002.PKT", pkt}},
       "[Bob (1/2)|1797766200|]two\n[Bob (1/2)|1797766200|]two\n"},
      {"nothing of ours", {{"notes.txt", "... PD001:AB\n"}}, ""},
  };
  for (const Case& c : cases) {
    Seen seen = readZipOf(zipOf(c.entries));
    EXPECT_EQ(c.log, seen.log) << c.what;
    EXPECT_EQ("", seen.reading.trouble) << c.what;
    EXPECT_EQ(0, seen.reading.skipped) << c.what;
  }
}

TEST(ZipBase, TheModuleReadsAsTheReadingLinkedIn) {
  std::string failure;
  // The file name serves only for the words of a failure; no such file is opened.
  const PolldeckZip* module = zipModule("x.qwk", failure);
  ASSERT_NE(nullptr, module) << failure;
  EXPECT_NE(zipReader(), module);  // the module's own copy, not the tests'
  std::string dat = std::string(128, ' ') + qwkMessage("ANN", "12-20-26", "11:30", 7, "hi\xe3");
  Seen seen;
  // Same reader as in the other tests, with only the table of functions exchanged, so a difference
  // would come from the module.
  readZipBase(*module, blocksOfBytes(zipOf({{"MESSAGES.DAT", dat}})), seen.sink(), seen.reading);
  EXPECT_EQ("[ANN|1797766200|7]hi\n" + std::string(125, ' '), seen.log);
}

TEST(ZipBase, BombsAndDamageStopTheReadingAndSaySo) {
  std::string first(128, ' ');
  std::string dat = first + qwkMessage("ANN", "12-20-26", "11:30", 7, "... PD001:AB\xe3");
  // Deflated, 10 MB of blanks take some 10 KB: a thousand times less.
  std::string blanks =
      first + qwkMessage("BOB", "12-20-26", "11:31", 7, std::string(10u << 20, ' '));
  // LATER.MSG is sound but lies behind the bomb. It must not be read, or three messages would be
  // counted.
  std::string bomb = zipOf({{"MESSAGES.DAT", dat}, {"BOMB.MSG", blanks}, {"LATER.MSG", dat}});
  Seen seen = readZipOf(bomb);
  // The bomb's message is cut where the reading stopped.
  EXPECT_EQ(2, seen.reading.messages);
  // Ann's message is whole; Bob's had begun, so it counts among the messages and also among the
  // skipped.
  EXPECT_EQ(1, seen.reading.skipped);
  EXPECT_EQ(
      "it unpacks to more than 200 times its size, as a zip bomb does, and was read no further",
      seen.reading.trouble);

  // The search for the second entry starts at byte 4 to pass the first entry's own mark. Cutting
  // 40 bytes behind the one found leaves the first entry whole, hence its one message.
  std::string zip = zipOf({{"MESSAGES.DAT", dat}, {"MORE.MSG", dat}});
  struct Case {
    const char* what;
    std::string bytes;
    long long messages;
  };
  const Case cases[] = {
      {"cut short in its second entry", zip.substr(0, zip.find("PK\3\4", 4) + 40), 1},
      {"not a zip at all", "PK\3\4 and nothing after", 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    Seen cut = readZipOf(c.bytes);
    EXPECT_EQ(c.messages, cut.reading.messages) << c.what;
    // Only the beginning is compared, as the words in the parentheses differ with the damage. An
    // empty file has to be reported in the same way.
    EXPECT_EQ(0u, cut.reading.trouble.find("it is damaged ("))
        << c.what << ": " << cut.reading.trouble;
  }
}

#endif

}  // namespace
