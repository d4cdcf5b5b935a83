// READ, EDIT and POLL on message bases, run in-process on bases built here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base_builders.h"
#include "support.h"

namespace {

TEST(BaseEdit, EveryKindOfBaseIsRefused) {
  ScratchDir dir;
  Jam jam;
  jam.add("Ann", "2:250/7", 1, "... PD001:AB\r");
  dir.write("POLLS.jhr", jam.jhr);
  dir.write("POLLS.jdt", jam.jdt);
  dir.write("POLLS.jdx", "");
  ASSERT_EQ(0, ::mkdir(dir.file("CHAT").c_str(), 0755));
  dir.write("CHAT/1.msg", storedHeader("Ann", "01 Jan 86  02:34:56", 1, 2) + "... PD001:AB");
  dir.write("in.pkt", packetHeader(2) + packed("Ann", 1, 2, "", "... PD001:AB\r") + bytes16(0));
  dir.write("in.qwk", std::string("PK\3\4") + std::string(60, '\0'));
  const std::pair<const char*, const char*> cases[] = {
      {"POLLS", "JAM message base"},     {"POLLS.jhr", "JAM message base"},
      {"POLLS.jdx", "JAM message base"}, {"CHAT", "folder of stored messages"},
      {"in.pkt", "FidoNet packet"},      {"in.qwk", "zip archive"},
  };
  for (const auto& [name, kind] : cases) {
    RunResult run = runInProcess({"EDIT", dir.path(), dir.file(name)});
    EXPECT_EQ(1, run.status) << name;
    EXPECT_EQ("\"" + dir.file(name) + "\" is a " + kind +
                  "; EDIT changes a datastring only in a message file of its own. Save the "
                  "message as a file from your message reader, then edit that.\n",
              run.err)
        << name;
  }
}

}  // namespace
