// READ, EDIT and POLL on message bases, run in-process on bases built here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "base_builders.h"
#include "support.h"

namespace {

// EDIT has to end with status 1 and name the kind of base. The JAM base is given by its bare name,
// which no file here has, as well as by two of its files.
TEST(BaseEdit, EveryKindOfBaseIsRefused) {
  ScratchDir dir;
  Jam jam;
  jam.add("Ann", "2:250/7", 1, "... PD001:AB\r");
  dir.write("POLLS.jhr", jam.jhr);
  dir.write("POLLS.jdt", jam.jdt);
  dir.write("POLLS.jdx", "");
  ASSERT_EQ(0, ::mkdir(dir.file("CHAT").c_str(), 0755));
  dir.write("CHAT/1.msg", storedHeader("Ann", "01 Jan 86  02:34:56", 1, 2) + "... PD001:AB");
  // The zero word after the last message closes the packet.
  dir.write("in.pkt", packetHeader(2) + packed("Ann", 1, 2, "", "... PD001:AB\r") + bytes16(0));
  // The four bytes of a zip local header's signature, then zeros: the kind has to be told from a
  // file that holds no readable entry.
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

// The votes of each answer of PD001's questions in POLL's CSV results, one
// question after another: "A B / A B".
std::string votesIn(const std::string& csv) {
  std::string votes;
  std::string question;
  // Starts after the heading row and takes one row up to each CR LF. Without any CR LF, npos + 2
  // wraps round to 1, the next search finds nothing and the result is empty.
  for (std::size_t at = csv.find("\r\n") + 2, end; (end = csv.find("\r\n", at)) != csv.npos;
       at = end + 2) {
    std::string row = csv.substr(at, end - at);
    // The second field is the question's number and the last one the votes: a row "x,1,A,2" gives
    // "1" and "2". The first field must hold no comma.
    std::size_t q = row.find(',') + 1;
    std::string number = row.substr(q, row.find(',', q) - q);
    if (number.empty()) continue;
    // A space parts answers of one question, a slash marks the next question: rows numbered 1, 1,
    // 2, 2 with votes 1, 2, 1, 2 give "1 2 / 1 2".
    if (!question.empty()) votes += number == question ? " " : " / ";
    question = number;
    votes += row.substr(row.rfind(',') + 1);
  }
  return votes;
}

// A scratch folder holding questionnaire PD001 and the given files, removed from the concerns of
// the other cases because each object has its own ScratchDir.
struct BaseFiles {
  ScratchDir dir;
  explicit BaseFiles(const std::vector<std::pair<std::string, std::string>>& files) {
    dir.write("PD001.cfg", ageSmokeQuestionnaire("001"));
    for (const auto& [name, bytes] : files) {
      // A name ending in '/' is made as a folder, so it must stand in the list before the files
      // inside it. Names must not be empty, as back() needs a character.
      if (name.back() == '/')
        ::mkdir(dir.file(name).c_str(), 0755);
      else
        dir.write(name, bytes);
    }
  }
  // POLL writes its CSV to out.csv in the same folder, where the tests read it back for votesIn.
  RunResult poll(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"POLL", dir.path(), dir.file("out.csv"), "CSV"};
    for (const std::string& name : names) args.push_back(dir.file(name));
    return runInProcess(args);
  }
};

// A JAM base of these messages (writer, address, date, text, deleted).
std::vector<std::pair<std::string, std::string>> jamFiles(
    const std::string& name,
    const std::vector<std::tuple<std::string, std::string, std::uint32_t, std::string, bool>>&
        messages) {
  Jam jam;
  // The top bit of the last argument marks the message as deleted; the others are added with no
  // bits set.
  for (const auto& [writer, address, date, text, deleted] : messages)
    jam.add(writer, address, date, text, deleted ? 0x80000000u : 0);
  // The order counts: the test of damaged bases reaches the text file as element 1. The index file
  // is left empty.
  return {{name + ".jhr", jam.jhr}, {name + ".jdt", jam.jdt}, {name + ".jdx", ""}};
}

TEST(BasePoll, OneVotePerWriterFromTheirLatestMessageInEveryKindOfBase) {
  // Ann's older message comes last; ANN is Ann; Ann elsewhere is another
  // writer; Cy's message is deleted.
  BaseFiles jam(jamFiles("POLLS", {{"Ann", "2:250/7", 200, "... PD001:AA\r", false},
                                   {"Bob", "2:250/8", 150, "... PD001:BB\r", false},
                                   {"Ann", "2:250/7", 100, "... PD001:BA\r", false},
                                   {"ANN", "2:250/7", 300, "\x01MSGID: x\r... PD001:AB\r", false},
                                   {"Ann", "2:250/70", 100, "... PD001:BA\r", false},
                                   {"Cy", "2:250/9", 400, "... PD001:BB\r", true}}));
  RunResult run = jam.poll({"POLLS"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.err);
  // Three votes count: AB from Ann's message of date 300, BB from Bob and BA from the Ann at
  // 2:250/70. The first question so has one A and two Bs, and the second likewise.
  EXPECT_EQ("1 2 / 1 2", votesIn(jam.dir.read("out.csv")));
  // This time the base is named by its text file, and "-" sends the report to standard output,
  // where the line on how votes are counted is looked for.
  run = runInProcess({"POLL", jam.dir.path(), "-", "NOANSI", jam.dir.file("POLLS.jdt")});
  EXPECT_NE(std::string::npos,
            run.out.find("Votes: in message bases one per writer (name and address), from their "
                         "latest message.\n"))
      << run.out;

  // Gil's later message, BA, replaces his AA although its date is written in another form. With
  // Hal's BB that makes no A and two Bs, then one of each.
  BaseFiles folder(
      {{"CHAT/", ""},
       {"CHAT/1.msg", storedHeader("Gil", "01 Dec 26  10:00:00", 250, 12) + "... PD001:AA\r"},
       {"CHAT/2.msg", storedHeader("Hal", "02 Dec 26  10:00:00", 250, 13) + "... PD001:BB\r"},
       {"CHAT/10.msg", storedHeader("Gil", "Tue 09 Dec 26 10:00", 250, 12) + "... PD001:BA\r"}});
  run = folder.poll({"CHAT"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("0 2 / 1 1", votesIn(folder.dir.read("out.csv")));

  // Ann's later message stands first here, so taking the last one by position would give "0 1 / 0
  // 1" instead.
  std::string pkt =
      packetHeader(2) + packed("Ann", 250, 7, "02 Dec 26  10:00:00", "AREA:POLLS\r... PD001:AA\r") +
      packed("Ann", 250, 7, "01 Dec 26  10:00:00", "AREA:POLLS\r... PD001:BB\r") + bytes16(0);
  BaseFiles packets({{"in.pkt", pkt}});
  run = packets.poll({"in.pkt"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("1 0 / 1 0", votesIn(packets.dir.read("out.csv")));
}

// The program itself, on every platform, reads a JAM base's texts from where
// its header file says they lie, however far into the text file.
TEST(BaseProgram, AJamBasesTextsAreReadWhereTheyLie) {
  // Bob's vote lies past a long text of Ann's, so that it is read from its
  // place rather than after what was read before.
  BaseFiles jam(jamFiles("POLLS", {{"Ann", "2:250/7", 100, std::string(300000, 'x') + "\r", false},
                                   {"Bob", "2:250/8", 200, "... PD001:BA\r", false},
                                   {"Ann", "2:250/7", 300, "... PD001:AB\r", false}}));
  RunResult run = runBinary(jam.dir.path(), {"POLL", "./", "out.csv", "CSV", "POLLS.jdt"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.err);
  // Ann's AB and Bob's BA give one vote to each answer. Her long first message holds no datastring
  // and serves only to push Bob's text 300001 bytes into the file.
  EXPECT_EQ("1 1 / 1 1", votesIn(jam.dir.read("out.csv")));
}

// READ on a base reports the datastring of its last message, as in a mailbox.
TEST(BaseRead, TheLastMessagesDatastring) {
  // Last means last in the base, not latest by date: Bob's message is older than Ann's but stands
  // after it. Cy's stands later still, but is deleted, so BA is the one to report.
  BaseFiles jam(jamFiles("POLLS", {{"Ann", "2:250/7", 300, "... PD001:AB\r", false},
                                   {"Bob", "2:250/8", 100, "... PD001:BA\r", false},
                                   {"Cy", "2:250/9", 200, "... PD001:BB\r", true}}));
  jam.dir.write("alone.txt", "... PD001:BA\r\n");
  // The expected report comes from READ itself, run on a plain file with the same datastring, so
  // the test need not spell out the report's text.
  RunResult want = runInProcess(
      {"READ", jam.dir.path(), jam.dir.file("alone.txt"), jam.dir.file("want.txt"), "NOANSI"});
  RunResult got = runInProcess(
      {"READ", jam.dir.path(), jam.dir.file("POLLS"), jam.dir.file("got.txt"), "NOANSI"});
  EXPECT_EQ(0, got.status) << got.err;
  EXPECT_EQ(jam.dir.read("want.txt"), jam.dir.read("got.txt"));
}

// Damaged bases: what can be read is counted, and the error console hears
// once per base what was left out.
TEST(BasePoll, DamagedBasesAreReadAsFarAsTheyCanBe) {
  std::vector<std::pair<std::string, std::string>> cut_text =
      jamFiles("CUT", {{"Ann", "2:250/7", 1, "... PD001:AA\r", false},
                       {"Bob", "2:250/8", 2, "... PD001:BB\r", false},
                       {"Cy", "2:250/9", 3, "... PD001:BA\r", false}});
  // Each text is 13 bytes long, so 20 bytes keep Ann's whole, break Bob's off after 7 and leave
  // nothing of Cy's.
  cut_text[1].second.resize(20);  // Bob's and Cy's texts lie past its end now
  std::vector<std::pair<std::string, std::string>> no_text = cut_text;
  // Takes out the text file. The index file moves up to element 1, which is why the renaming below
  // uses 0 and 1.
  no_text.erase(no_text.begin() + 1);
  no_text[0].first = "GONE.jhr";
  no_text[1].first = "GONE.jdx";
  // No closing zero word follows, so the 6 bytes that the case below cuts off fall within Bob's
  // message, and Ann's stays whole.
  std::string pkt = packetHeader(2) + packed("Ann", 1, 7, "", "... PD001:AA\r") +
                    packed("Bob", 1, 8, "", "... PD001:BB\r");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string base;
    // In votesIn's form; empty when no vote can be counted, in which case status 1 is expected and
    // out.csv is not read.
    std::string votes;
    std::string err;
  };
  const Case cases[] = {
      {"texts past the text file's end", cut_text, "CUT", "1 0 / 1 0",
       "@CUT.jhr: 2 damaged messages skipped\n"},
      {"no text file", no_text, "GONE.jhr", "",
       "@GONE.jhr: its text file @GONE.jdt is missing; 3 damaged messages skipped\n"},
      {"a packet cut short",
       {{"cut.pkt", pkt.substr(0, pkt.size() - 6)}},
       "cut.pkt",
       "1 0 / 1 0",
       "@cut.pkt: 1 damaged message skipped\n"},
      {"a stored message shorter than its header",
       {{"CHAT/", ""},
        {"CHAT/1.msg", storedHeader("Gil", "01 Dec 26  10:00:00", 1, 2) + "... PD001:AA\r"},
        {"CHAT/2.msg", storedHeader("Hal", "01 Dec 26  10:00:00", 1, 3).substr(0, 100)}},
       "CHAT",
       "1 0 / 1 0",
       "@CHAT: 1 damaged message skipped\n"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so that no out.csv of an earlier case can be taken for this
    // one's.
    BaseFiles base(c.files);
    RunResult run = base.poll({c.base});
    // @ stands for the folder the base lies in.
    std::string err;
    for (char ch : c.err) err += ch == '@' ? base.dir.path() : std::string(1, ch);
    // With nothing counted, POLL's own complaint has to follow the notice of damage, in this
    // order.
    if (c.votes.empty()) err += "No Polldeck datastring was found!\n";
    EXPECT_EQ(err, run.err) << c.what;
    EXPECT_EQ(c.votes.empty() ? 1 : 0, run.status) << c.what;
    if (!c.votes.empty()) {
      EXPECT_EQ(c.votes, votesIn(base.dir.read("out.csv"))) << c.what;
    }
  }
}

}  // namespace
