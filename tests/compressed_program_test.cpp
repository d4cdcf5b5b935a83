// Compressed files through the built program: each kind made by its own tool
// from the shipped examples reads as what it holds, and a file cut short or
// one given to EDIT ends the run with a message and status 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support.h"

namespace {

struct Tool {
  const char* name;
  const char* command;  // packs standard input to standard output
};
const Tool kTools[] = {
    {"gzip", "gzip -c"},
    {"bzip2", "bzip2 -c"},
    {"xz", "xz -c"},
    {"zstd", "zstd -q -c"},
};

// Bytes packed by command.
std::string packed(const ScratchDir& dir, const std::string& command, const std::string& bytes) {
  dir.write("unpacked.tmp", bytes);
  std::string line =
      command + " <'" + dir.file("unpacked.tmp") + "' >'" + dir.file("packed.tmp") + "'";
  EXPECT_EQ(0, std::system(line.c_str())) << line;
  return dir.read("packed.tmp");
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string shipped(const std::string& name) { return fileBytes(sourcePath(name)); }

// What READ makes of message: the status, the report and the console.
struct Read {
  RunResult run;
  std::string report;
};
Read readMessage(const ScratchDir& dir, const std::string& message) {
  dir.write("msg", message);
  Read read{
      runBinary(dir.root, {"READ", sourcePath("questionnaires/"), "msg", "out.txt", "NOANSI"}), {}};
  read.report = dir.read("out.txt");
  return read;
}

const char* const kExamples[] = {"examples/message.txt", "examples/mail.eml",
                                 "examples/old-message.txt"};

}  // namespace

// The file is read as what it holds, mail as mail, whatever its name; the
// same bytes through a pipe too.
TEST(CompressedProgram, ReadGivesTheReportOfWhatTheFileHolds) {
  ScratchDir dir;
  for (const char* example : kExamples) {
    Read plain = readMessage(dir, shipped(example));
    for (const Tool& tool : kTools) {
      std::string bytes = packed(dir, tool.command, shipped(example));
      Read read = readMessage(dir, bytes);
      EXPECT_EQ(plain.run.status, read.run.status) << tool.name << ", " << example;
      EXPECT_EQ(plain.run.err, read.run.err) << tool.name << ", " << example;
      EXPECT_EQ(plain.report, read.report) << tool.name << ", " << example;
      RunResult piped = runBinaryPiped(
          dir.root, {"READ", sourcePath("questionnaires/"), "-", "-", "NOANSI"}, bytes);
      EXPECT_EQ(plain.run.status, piped.status) << tool.name << ", " << example << ", piped";
      EXPECT_EQ(plain.report, dos(piped.out)) << tool.name << ", " << example << ", piped";
    }
  }
}

// POLL counts a compressed message base as the one it holds.
TEST(CompressedProgram, PollCountsWhatTheFilesHold) {
  ScratchDir dir;
  std::vector<std::string> plain_args = {"POLL", sourcePath("questionnaires/"), "plain.txt",
                                         "NOANSI"};
  std::vector<std::string> packed_args = {"POLL", sourcePath("questionnaires/"), "packed.txt",
                                          "NOANSI"};
  const char* inputs[] = {"examples/echo-area.txt", "examples/mail.eml", "examples/message.txt",
                          "examples/old-message.txt"};
  for (std::size_t i = 0; i < std::size(inputs); ++i) {
    std::string name = "in" + std::to_string(i);
    dir.write(name, shipped(inputs[i]));
    dir.write(name + ".p", packed(dir, kTools[i % std::size(kTools)].command, shipped(inputs[i])));
    plain_args.push_back(name);
    packed_args.push_back(name + ".p");
  }
  RunResult plain = runBinary(dir.root, plain_args);
  RunResult unpacked = runBinary(dir.root, packed_args);
  ASSERT_EQ(0, plain.status) << plain.err;
  EXPECT_EQ(0, unpacked.status) << unpacked.err;
  EXPECT_EQ(dir.read("plain.txt"), dir.read("packed.txt"));
}

// gzip members one after another are one file, wherever the cut between them
// lies: here inside the datastring itself.
TEST(CompressedProgram, ConcatenatedGzipMembersAreOneFile) {
  ScratchDir dir;
  std::string message = shipped("examples/message.txt");
  std::size_t at = message.find("PD001:") + 3;
  ASSERT_NE(std::string::npos, at);
  std::string members = packed(dir, "gzip -c", message.substr(0, at / 2)) +
                        packed(dir, "gzip -c", message.substr(at / 2, at - at / 2)) +
                        packed(dir, "gzip -c", "") + packed(dir, "gzip -c", message.substr(at));
  Read plain = readMessage(dir, message);
  Read read = readMessage(dir, members);
  EXPECT_EQ(0, read.run.status) << read.run.err;
  EXPECT_EQ(plain.report, read.report);
}

TEST(CompressedProgram, AFileCutShortEndsTheRun) {
  for (const Tool& tool : kTools) {
    ScratchDir dir;
    std::string bytes = packed(dir, tool.command, shipped("examples/message.txt"));
    std::string message =
        std::string("\"msg\" is cut short: its ") + tool.name + " data ends before it is complete.";
    Read read = readMessage(dir, bytes.substr(0, bytes.size() - 5));
    EXPECT_EQ(1, read.run.status) << tool.name;
    EXPECT_EQ(message + "\n", read.run.err) << tool.name;
    EXPECT_EQ(dos(message + "\n"), read.report) << tool.name;
    RunResult poll =
        runBinary(dir.root, {"POLL", sourcePath("questionnaires/"), "poll.txt", "NOANSI", "msg"});
    EXPECT_EQ(1, poll.status) << tool.name;
    EXPECT_EQ(message + "\n", poll.err) << tool.name;
  }
}

// A file named to set the terminal's title and wipe its screen, cut short in
// a folder POLL counts, is named with its controls as '?'.
TEST(CompressedProgram, TheNameOfAFileCutShortStaysOffTheTerminal) {
  if (testingWindowsBuild()) GTEST_SKIP() << "Windows takes no control characters in a file name";
  ScratchDir dir;
  std::filesystem::create_directory(dir.file("counted"));
  std::string bytes = packed(dir, "gzip -c", shipped("examples/message.txt"));
  dir.write("counted/list\x1b]0;PWNED\x07\x1b[2J.txt.gz", bytes.substr(0, bytes.size() - 5));
  RunResult poll = runBinary(
      dir.root, {"POLL", sourcePath("questionnaires/"), "poll.txt", "NOANSI", "counted/"});
  EXPECT_EQ(1, poll.status);
  EXPECT_EQ(
      "\"counted/list?]0;PWNED??[2J.txt.gz\" is cut short: its gzip data ends before it is "
      "complete.\n",
      poll.err);
}

// One packing is undone, as zcat does; what a packed file inside it holds is
// not looked for.
TEST(CompressedProgram, APackedFileInsideAPackedOneIsReadAsStored) {
  ScratchDir dir;
  std::string inner = packed(dir, "xz -c", shipped("examples/message.txt"));
  Read read = readMessage(dir, packed(dir, "gzip -c", inner));
  EXPECT_EQ(1, read.run.status);
  EXPECT_EQ("No Polldeck datastring was found!\n", read.run.err);
}

// EDIT would have to write the file back packed; it leaves it as it is.
TEST(CompressedProgram, EditRefusesACompressedFile) {
  ScratchDir dir;
  for (const Tool& tool : kTools) {
    std::string bytes = packed(dir, tool.command, shipped("examples/message.txt"));
    dir.write("msg", bytes);
    RunResult r = runBinary(dir.root, {"EDIT", sourcePath("questionnaires/"), "msg"}, "1\n0\nn\n");
    EXPECT_EQ(1, r.status) << tool.name;
    EXPECT_EQ(std::string("\"msg\" is compressed with ") + tool.name +
                  "; EDIT can't rewrite a compressed file in place. Unpack it first (" + tool.name +
                  " -d), then edit it.\n",
              r.err)
        << tool.name;
    EXPECT_EQ("", r.out) << tool.name;
    EXPECT_TRUE(dir.read("msg") == bytes) << tool.name;
  }
}

#ifdef POLLDECK_UNPACK_MODULE
// The module is loaded when a compressed file is met, and only then: a plain
// message is read as always even beside a module that can't be used.
TEST(CompressedProgram, TheModuleIsLoadedOnlyForACompressedFile) {
  if (testingWindowsBuild()) GTEST_SKIP() << "the Windows build has its decoders linked in";
  if (std::filesystem::exists(POLLDECK_UNPACK_MODULE_INSTALLED))
    GTEST_SKIP() << "a module is installed in " POLLDECK_UNPACK_MODULE_INSTALLED;
  namespace fs = std::filesystem;
  std::string module_bytes = fileBytes(POLLDECK_UNPACK_MODULE);
  struct Case {
    const char* name;
    std::string module;  // the bytes beside the program; empty for none
    std::string compressed_err;
  } cases[] = {
      {"the module", module_bytes, ""},
      {"no module", "",
       "Can't unpack \"msg\": the module that unpacks compressed files, polldeck-unpack.so, is "
       "not there.\n"},
      {"a module cut short", module_bytes.substr(0, module_bytes.size() / 2),
       "Can't use the unpacking module BIN/polldeck-unpack.so: it is cut short"},
  };
  std::string plain = shipped("examples/message.txt");
  for (const Case& c : cases) {
    ScratchDir dir;
    fs::permissions(dir.root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    std::string bin = fs::canonical(dir.root).string() + "/bin";
    fs::create_directory(bin);
    fs::copy_file(POLLDECK_BINARY, bin + "/polldeck");
    if (!c.module.empty()) dir.write("bin/polldeck-unpack.so", c.module);
    std::vector<std::string> read = {"READ", sourcePath("questionnaires/"), "msg", "out.txt",
                                     "NOANSI"};
    dir.write("msg", plain);
    RunResult r = runBinaryAt(bin + "/polldeck", dir.root, read);
    EXPECT_EQ(0, r.status) << c.name << ", plain";
    EXPECT_EQ("", r.err) << c.name << ", plain";
    dir.write("msg", packed(dir, "gzip -c", plain));
    r = runBinaryAt(bin + "/polldeck", dir.root, read);
    std::string want = c.compressed_err;
    std::size_t at = want.find("BIN");
    if (at != std::string::npos) want.replace(at, 3, bin);
    EXPECT_EQ(want.empty() ? 0 : 1, r.status) << c.name;
    EXPECT_EQ(want, r.err.substr(0, want.size())) << c.name;
  }
}
#endif
