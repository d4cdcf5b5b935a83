// Compressed files through the built program: each kind made by its own tool
// from the shipped examples.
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

}  // namespace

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

