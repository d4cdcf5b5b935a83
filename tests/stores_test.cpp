// POLL over message stores: folders of message files as mail programs keep
// them (Maildir, MH) and trees of plain messages, with the tallies they hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support.h"

namespace fs = std::filesystem;

namespace {

const std::string kAgeSmoke = ageSmokeQuestionnaire("002");

// A mail message from sender on date whose text is body; with from_line it
// starts as a message of an mbox does.
std::string mail(const std::string& sender, const std::string& date, const std::string& body,
                 bool from_line) {
  std::string head = from_line ? "From " + sender + " Mon Mar 13 09:00:00 2023\n" : "";
  head += "From: " + sender + "\nDate: " + date + "\nSubject: Friday\n";
  return head + "MIME-Version: 1.0\nContent-Type: text/plain\n\n" + body + "\n";
}

// Tom changed his answers (his later message counts, though it comes first),
// Hanna quotes him, Ines votes not at all.
std::string message(int n, bool from_line) {
  switch (n) {
    case 0:
      return mail("tom@harbour.example", "Tue, 14 Mar 2023 10:00:00 +0100", "Later.\n... PD002:BB",
                  from_line);
    case 1:
      return mail("hanna@lantern.example", "Mon, 13 Mar 2023 23:41:09 +0100",
                  "> ... PD002:BB\nHanna\n... PD002:AA", from_line);
    case 2:
      return mail("Tom@Harbour.example", "Mon, 13 Mar 2023 09:00:00 +0100",
                  "Earlier.\n... PD002:AB", from_line);
    default:
      return mail("ines@polder.example", "Mon, 13 Mar 2023 08:00:00 +0100", "No tagline today.",
                  from_line);
  }
}

std::string mailbox() {
  std::string box;
  for (int n = 0; n < 4; ++n) box += message(n, true) + "\n";
  return box;
}

void writeFile(const ScratchDir& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(fs::path(dir.file(name)).parent_path());
  dir.write(name, bytes);
}

// POLL's tally of the stores under dir (each relative to it), as its NOANSI
// report's votes line and its CSV votes: "under20 over20 yes no", then the
// registrations and the strings not counted where there are any.
struct Tally {
  int status;
  std::string votes;  // how the votes were counted
  std::string counts;
  std::string err;
};

Tally pollTally(const ScratchDir& dir, const std::vector<std::string>& stores) {
  std::vector<std::string> args{"POLL", dir.file("q/"), dir.file("out.csv"), "CSV"};
  for (const std::string& store : stores) args.push_back(dir.file(store));
  RunResult r = runInProcess(args);
  Tally tally{r.status, "", "", r.err};
  std::string csv = dir.read("out.csv");
  for (std::size_t at = csv.find("\nPD002,"); at != std::string::npos;
       at = csv.find("\nPD002,", at + 1)) {
    std::size_t end = csv.find('\r', at);
    std::string row = csv.substr(at + 1, end - at - 1);
    std::string votes = row.substr(row.rfind(',') + 1);
    if (row.find(",no answer (registration),") != std::string::npos) votes = "r" + votes;
    if (row.find(",too short,") != std::string::npos) votes = "s" + votes;
    if (row.find(",tampered,") != std::string::npos) votes = "t" + votes;
    tally.counts += (tally.counts.empty() ? "" : " ") + votes;
  }
  args[2] = dir.file("out.txt");
  args[3] = "NOANSI";
  runInProcess(args);
  std::string text = dir.read("out.txt");
  bool plain = text.find("Votes: in plain") != std::string::npos;
  bool by_sender = text.find("Votes: in mail") != std::string::npos;
  tally.votes = plain && by_sender ? "plain and mail" : plain ? "plain" : by_sender ? "mail" : "";
  return tally;
}

#ifdef POLLDECK_MAIL
constexpr bool kMail = true;
#else
constexpr bool kMail = false;
#endif

}  // namespace

TEST(Stores, EveryStoreGivesTheTallyOfTheMessagesItHolds) {
  struct Case {
    const char* name;
    bool needs_mail;
    std::function<void(const ScratchDir&)> make;
    std::vector<std::string> stores;
    std::string votes;
    std::string counts;
  } cases[] = {
      {"an mbox",
       true,
       [](const ScratchDir& dir) { dir.write("box.mbox", mailbox()); },
       {"box.mbox"},
       "mail",
       "1 1 1 1 s0 t0"},
      {"an MH folder: numbered files, one of them plain text",
       true,
       [](const ScratchDir& dir) {
         for (int n = 0; n < 4; ++n)
           writeFile(dir, "Mail/inbox/" + std::to_string(n + 1), message(n, false));
         writeFile(dir, "Mail/inbox/10", "An echo reply.\n... PD002:BA\n");
         writeFile(dir, "Mail/inbox/.mh_sequences", "unseen: 10\n... PD002:AA\n");
       },
       {"Mail/inbox"},
       "plain and mail",
       "1 2 2 1 s0 t0"},
      {"a tree of plain messages: links to files followed, to folders not, hidden names left out",
       false,
       [](const ScratchDir& dir) {
         writeFile(dir, "tree/a.txt", "... PD002:AA\n");
         writeFile(dir, "tree/2026/12/b.txt", "> ... PD002:AA\n... PD002:AB\n");
         writeFile(dir, "tree/.old/c.txt", "... PD002:BB\n");
         writeFile(dir, "tree/.c.txt", "... PD002:BB\n");
         writeFile(dir, "outside/d.txt", "... PD002:BA\n");
         writeFile(dir, "outside/more/e.txt", "... PD002:B\n");
         fs::create_directory_symlink(dir.file("outside"), dir.file("tree/outside"));
         fs::create_symlink(dir.file("outside/d.txt"), dir.file("tree/d.txt"));
         fs::create_directory_symlink("..", dir.file("tree/2026/loop"));
       },
       {"tree"},
       "plain",
       "2 1 2 1 s0 t0"},
      {"folders and files together, each message counted once per store",
       false,
       [](const ScratchDir& dir) {
         writeFile(dir, "one/a.txt", "... PD002:AA\n");
         writeFile(dir, "one/b.txt", "... PD002:B\n");
         writeFile(dir, "two.txt", "... PD002:AA\n... PD002:BB\n");
       },
       {"one", "two.txt", "one/a.txt"},
       "plain",
       "1 1 1 1 s1 t0"},
  };
  for (const Case& c : cases) {
    if (c.needs_mail && !kMail) continue;
    ScratchDir dir;
    fs::create_directory(dir.file("q"));
    dir.write("q/PD002.cfg", kAgeSmoke);
    c.make(dir);
    Tally tally = pollTally(dir, c.stores);
    EXPECT_EQ(0, tally.status) << c.name << ": " << tally.err;
    EXPECT_EQ("", tally.err) << c.name;
    EXPECT_EQ(c.votes, tally.votes) << c.name;
    EXPECT_EQ(c.counts, tally.counts) << c.name;
  }
}

// A Maildir as a mail program makes it: Debian's mb2md turns the mbox above
// into one. Its tally is the mbox's.
TEST(Stores, AMaildirMadeByAMailToolHoldsTheTallyOfItsMbox) {
  if (!kMail) GTEST_SKIP() << "built without mail";
  if (std::system("command -v mb2md >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "mb2md is not installed (Debian: apt-get install mb2md)";
  ScratchDir dir;
  fs::create_directory(dir.file("q"));
  dir.write("q/PD002.cfg", kAgeSmoke);
  dir.write("box.mbox", mailbox());
  ASSERT_EQ(0, std::system(("mb2md -s " + dir.file("box.mbox") + " -d " + dir.file("Maildir") +
                            " >/dev/null 2>&1")
                               .c_str()));
  int delivered = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir.file("Maildir")))
    delivered += entry.is_regular_file();
  EXPECT_EQ(4, delivered);
  // One message still being delivered, and a folder of a mail program's own.
  writeFile(dir, "Maildir/tmp/1.part", message(0, false) + "... PD002:AA\n");
  writeFile(dir, "Maildir/.Drafts/cur/1", message(1, false) + "... PD002:BA\n");
  Tally tally = pollTally(dir, {"Maildir"});
  EXPECT_EQ(0, tally.status) << tally.err;
  EXPECT_EQ("mail", tally.votes);
  EXPECT_EQ("1 1 1 1 s0 t0", tally.counts);
  std::string from_maildir = dir.read("out.txt");
  pollTally(dir, {"box.mbox"});
  EXPECT_EQ(dir.read("out.txt"), from_maildir);
}

// The same folder rules in the program itself, on every platform: a Maildir
// of plain messages with a message still being delivered and a mail
// program's own folder, and an MH folder beside it.
TEST(StoresProgram, APollOverFoldersCountsTheirDeliveredMessages) {
  ScratchDir dir;
  dir.write("PD002.cfg", kAgeSmoke);
  writeFile(dir, "Maildir/cur/1766000001.M1P1.host:2,S", "... PD002:AA\r\n");
  writeFile(dir, "Maildir/new/1766000002.M2P1.host", "> ... PD002:AA\r\n... PD002:BB\r\n");
  writeFile(dir, "Maildir/tmp/1766000003.M3P1.host", "... PD002:AB\r\n");
  writeFile(dir, "Maildir/.Trash/cur/1766000004.M4P1.host:2,ST", "... PD002:BA\r\n");
  writeFile(dir, "Mail/inbox/1", "... PD002:B\r\n");
  writeFile(dir, "Mail/inbox/.mh_sequences", "cur: 1\n... PD002:AB\n");
  RunResult r = runBinary(dir.root, {"POLL", "./", "out.csv", "CSV", "Maildir", "Mail/inbox/"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("", r.err);
  EXPECT_EQ(dos("questionnaire,question,question_text,answer,answer_text,votes\n"
                "PD002,1,What is your age?,0,Under 20,1\n"
                "PD002,1,What is your age?,1,20 or over,1\n"
                "PD002,2,Do you smoke?,0,Yes,1\n"
                "PD002,2,Do you smoke?,1,No,1\n"
                "PD002,,too short,,,1\n"
                "PD002,,tampered,,,0\n"),
            dir.read("out.csv"));
}

// A folder of half a million messages, as a mail program's Maildir gets over
// the years, all in one folder. Each writer's string is their own.
TEST(StoresProgram, HalfAMillionTinyFilesInOneFolder) {
  if (testingWindowsBuild()) GTEST_SKIP() << "half a million files take Wine too long";
  constexpr int kFiles = 500000;
  // Made in memory where the system has a folder there: on a disk that is
  // busy with other work, making the files alone can take a minute.
  ScratchDir dir(fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string());
  dir.write("PD002.cfg", kAgeSmoke);
  fs::create_directories(dir.file("Maildir/cur"));
  fs::create_directories(dir.file("Maildir/new"));
  fs::create_directories(dir.file("Maildir/tmp"));
  std::string folder = dir.file("Maildir/cur/");
  for (int i = 0; i < kFiles; ++i) {
    std::string name = folder + "1766000000." + std::to_string(i) + ".host:2,S";
    std::string text =
        "... PD002:" + std::string(i % 2 ? "A" : "B") + "0" + std::to_string(i) + "\n";
    std::FILE* file = std::fopen(name.c_str(), "wb");
    ASSERT_NE(nullptr, file) << name;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  RunResult r = runBinary(dir.root, {"POLL", "./", "out.csv", "CSV", "Maildir"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("", r.err);
  EXPECT_EQ(dos("questionnaire,question,question_text,answer,answer_text,votes\n"
                "PD002,1,What is your age?,0,Under 20,250000\n"
                "PD002,1,What is your age?,1,20 or over,250000\n"
                "PD002,2,Do you smoke?,0,Yes,0\n"
                "PD002,2,Do you smoke?,1,No,0\n"
                "PD002,2,Do you smoke?,,no answer (registration),500000\n"
                "PD002,,too short,,,0\n"
                "PD002,,tampered,,,0\n"),
            dir.read("out.csv"));
}
