// Replacing a file: EDIT's save and POLL's results never write through a
// symbolic link that someone else put in their way, whether it was there
// from the start or swapped in while the run was busy.
#include "replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "datastring/locator.h"
#include "exit.h"
#include "interview/edit.h"
#include "polldeck.h"
#include "support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace fs = std::filesystem;

namespace {

const std::string kMessage = "Hello all,\r\n... PD042:AB\r\n";
const std::string kProtected = "root's own file\n";
// Results of an earlier POLL, which POLL may write over.
const std::string kEarlierResults = dos(banner()) + "Votes: none yet\r\n";
const std::string kSaved = "Your new Polldeck datastring has been saved succesfully...\n";

// Two ordinary users who are not this one: the owner of the shared folder,
// and someone else who may write there.
constexpr uid_t kFolderOwner = 65533;
constexpr uid_t kOther = 65534;

enum class Maker { kThisUser, kFolderOwner, kOther };

struct LinkCase {
  const char* name;
  fs::perms folder_mode;
  Maker maker;
  bool followed;
};

// As a shell's ">" follows a link where the system protects links.
const LinkCase kLinkCases[] = {
    {"shared sticky folder, another user's link", fs::perms(01777), Maker::kOther, false},
    {"shared sticky folder, this user's link", fs::perms(01777), Maker::kThisUser, true},
    {"shared sticky folder, its owner's link", fs::perms(01777), Maker::kFolderOwner, true},
    {"sticky folder only its owner may write to", fs::perms(01755), Maker::kOther, true},
    {"folder everyone may write to, not sticky", fs::perms(0777), Maker::kOther, true},
};

uid_t uidOf(Maker maker) {
  switch (maker) {
    case Maker::kThisUser:
      return ::geteuid();
    case Maker::kFolderOwner:
      return kFolderOwner;
    case Maker::kOther:
      break;
  }
  return kOther;
}

// A folder shared/ as the case has it, with shared/out.txt a link that the
// case's maker made to home/target.txt, which holds target.
void plantLink(const ScratchDir& dir, const LinkCase& c, const std::string& target) {
  fs::create_directory(dir.file("home"));
  dir.write("home/target.txt", target);
  fs::create_directory(dir.file("shared"));
  fs::create_symlink(dir.file("home/target.txt"), dir.file("shared/out.txt"));
  ASSERT_EQ(0, ::lchown(dir.file("shared/out.txt").c_str(), uidOf(c.maker), uidOf(c.maker)));
  ASSERT_EQ(0, ::chown(dir.file("shared").c_str(), kFolderOwner, kFolderOwner));
  fs::permissions(dir.file("shared"), c.folder_mode);
}

std::string foreignLink(const std::string& path) {
  return "\"" + path +
         "\" is a symbolic link that another user made in a shared folder; Polldeck will not "
         "write through it...\n";
}

void writeQuestionnaire(const ScratchDir& dir) {
  fs::create_directory(dir.file("q"));
  dir.write("q/PD042.cfg", ageSmokeQuestionnaire("042"));
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(Replace, PollFollowsALinkAsTheResultsFileOnlyWhereAShellWould) {
  if (::geteuid() != 0) GTEST_SKIP() << "making links of other users needs root";
  for (const LinkCase& c : kLinkCases) {
    ScratchDir dir;
    writeQuestionnaire(dir);
    dir.write("msg.txt", kMessage);
    plantLink(dir, c, kEarlierResults);
    RunResult r = runInProcess(
        {"POLL", dir.file("q/"), dir.file("shared/out.txt"), "NOANSI", dir.file("msg.txt")});
    EXPECT_TRUE(fs::is_symlink(dir.file("shared/out.txt"))) << c.name;
    EXPECT_EQ((std::vector<std::string>{"out.txt"}), namesIn(dir.file("shared"))) << c.name;
    EXPECT_EQ((std::vector<std::string>{"target.txt"}), namesIn(dir.file("home"))) << c.name;
    if (c.followed) {
      EXPECT_EQ(0, r.status) << c.name << ": " << r.err;
      EXPECT_TRUE(contains(dir.read("home/target.txt"), "Questionnaire PD042: 1 writer")) << c.name;
    } else {
      EXPECT_EQ(1, r.status) << c.name;
      EXPECT_EQ(foreignLink(dir.file("shared/out.txt")), r.err) << c.name;
      EXPECT_EQ(kEarlierResults, dir.read("home/target.txt")) << c.name;
    }
  }
}

TEST(Replace, EditFollowsALinkAsTheFileToEditOnlyWhereAShellWould) {
  if (::geteuid() != 0) GTEST_SKIP() << "making links of other users needs root";
  for (const LinkCase& c : kLinkCases) {
    ScratchDir dir;
    writeQuestionnaire(dir);
    plantLink(dir, c, kMessage);
    RunResult r = runInProcess({"EDIT", dir.file("q/"), dir.file("shared/out.txt")}, "1\n1\nN\n");
    EXPECT_TRUE(fs::is_symlink(dir.file("shared/out.txt"))) << c.name;
    EXPECT_EQ((std::vector<std::string>{"target.txt"}), namesIn(dir.file("home"))) << c.name;
    if (c.followed) {
      EXPECT_EQ(0, r.status) << c.name << ": " << r.err;
      EXPECT_EQ("Hello all,\r\n... PD042:BB\r\n", dir.read("home/target.txt")) << c.name;
    } else {
      // Refused before anything is asked.
      EXPECT_EQ(1, r.status) << c.name;
      EXPECT_EQ("", r.out) << c.name;
      EXPECT_EQ(foreignLink(dir.file("shared/out.txt")), r.err) << c.name;
      EXPECT_EQ(kMessage, dir.read("home/target.txt")) << c.name;
    }
  }
}

// What every mode writes where it stands (MAKE's datastring file, READ's
// report, the copy of an error or of the usage text) is not written through
// another user's link in a shared folder either: here one to a file that is
// not there yet, which would be made.
TEST(Replace, NoModeWritesThroughAnotherUsersLinkInASharedFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "making links of other users needs root";
  struct Case {
    const char* name;
    std::vector<std::string> args;  // out stands for the link
    std::string input;
  } cases[] = {
      {"MAKE's datastring file", {"MAKE", "q/PD042.cfg", "out"}, "0\n1\n"},
      {"READ's report", {"READ", "q/", "msg.txt", "out", "NOANSI"}, ""},
      {"READ's copy of an error", {"READ", "q/", "none.txt", "out", "NOANSI"}, ""},
      {"MAKE's copy of the usage text", {"MAKE", "q/PD042.cfg", "out", "more"}, ""},
  };
  const LinkCase& foreign = kLinkCases[0];
  for (const Case& c : cases) {
    ScratchDir dir;
    writeQuestionnaire(dir);
    dir.write("msg.txt", kMessage);
    plantLink(dir, foreign, "");
    fs::remove(dir.file("home/target.txt"));
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      bool names_a_file = arg.find_first_of("/.") != std::string::npos;
      args.push_back(arg == "out"   ? dir.file("shared/out.txt")
                     : names_a_file ? dir.file(arg)
                                    : arg);
    }
    RunResult r = runInProcess(args, c.input);
    EXPECT_EQ(1, r.status) << c.name;
    EXPECT_FALSE(dir.exists("home/target.txt")) << c.name << ": written through the link";
    EXPECT_EQ((std::vector<std::string>{"out.txt"}), namesIn(dir.file("shared"))) << c.name;
  }
}

namespace {

std::function<void()> at_rename;
void runAtRename(const std::string&) {
  if (at_rename) at_rename();
}

// Runs args in-process with swap done right before the new file would be
// renamed over the old one.
RunResult runSwappingBeforeRename(const std::vector<std::string>& args, const std::string& input,
                                  std::function<void()> swap) {
  at_rename = std::move(swap);
  before_rename_for_tests = runAtRename;
  RunResult r = runInProcess(args, input);
  before_rename_for_tests = nullptr;
  at_rename = nullptr;
  return r;
}

// Puts a link to protected at name in one rename, as an attacker would.
void swapForLink(const ScratchDir& dir, const std::string& name, const std::string& protect) {
  fs::create_symlink(dir.file(protect), dir.file("swap"));
  fs::rename(dir.file("swap"), dir.file(name));
}

}  // namespace

// The file EDIT holds is swapped for a link right before the rename: EDIT
// sees that at its last look at the name and saves nothing.
TEST(Replace, EditSavesNothingWhenItsFileIsSwappedForALinkBeforeTheRename) {
  ScratchDir dir;
  writeQuestionnaire(dir);
  dir.write("s.txt", kMessage);
  dir.write("protected.txt", kProtected);
  RunResult r = runSwappingBeforeRename({"EDIT", dir.file("q/"), dir.file("s.txt")}, "1\n1\nN\n",
                                        [&] { swapForLink(dir, "s.txt", "protected.txt"); });
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("\"" + dir.file("s.txt") +
                "\" was changed by another program while it was being edited...\n"
                "Can't write to \"" +
                dir.file("s.txt") + "\"...\nYour new Polldeck datastring:\n\n... PD042:BB\n\n",
            r.err);
  EXPECT_FALSE(contains(r.out, kSaved));
  EXPECT_EQ(kProtected, dir.read("protected.txt"));
  EXPECT_TRUE(fs::is_symlink(dir.file("s.txt")));
  EXPECT_EQ((std::vector<std::string>{"protected.txt", "q", "s.txt"}), namesIn(dir.root));
}

// EDIT reads the datastring by the file's name once it holds the file: when
// the name led to another file for that reading (swapped there and back),
// the held file does not hold what was read, and nothing is saved into it.
TEST(Replace, EditSavesNothingIntoAHeldFileThatDoesNotHoldWhatItRead) {
  ScratchDir dir;
  writeQuestionnaire(dir);
  const std::string written =
      dos(banner()) + "Your new Polldeck datastring:\r\n\r\n... PD042:AA\r\n\r\n";
  dir.write("s.txt", written);
  dir.write("other.txt", kMessage);
  RunResult r;
  {
    CapturedConsole console("1\n1\nN\n");
    r.status = exitStatusOf([&] {
      resetState();
      HeldFile held;
      holdToEdit(dir.file("s.txt"), held);
      loadDatastring(dir.file("other.txt"), dir.file("q/"));
      out_file_name = dir.file("s.txt");
      editDatastring(held);
    });
    r.out = console.out.str();
    r.err = console.err.str();
  }
  EXPECT_EQ(1, r.status);
  EXPECT_TRUE(
      contains(r.err, "\"" + dir.file("s.txt") +
                          "\" was changed by another program while it was being edited...\n"))
      << r.err;
  EXPECT_FALSE(contains(r.out, kSaved));
  EXPECT_EQ(written, dir.read("s.txt"));
}

// POLL holds no file: a link swapped in for its results file is replaced by
// the results, never written through.
TEST(Replace, PollReplacesALinkSwappedInBeforeTheRenameItself) {
  ScratchDir dir;
  writeQuestionnaire(dir);
  dir.write("msg.txt", kMessage);
  dir.write("out.txt", kEarlierResults);
  dir.write("protected.txt", kProtected);
  RunResult r = runSwappingBeforeRename(
      {"POLL", dir.file("q/"), dir.file("out.txt"), "NOANSI", dir.file("msg.txt")}, "",
      [&] { swapForLink(dir, "out.txt", "protected.txt"); });
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(kProtected, dir.read("protected.txt"));
  EXPECT_FALSE(fs::is_symlink(dir.file("out.txt")));
  EXPECT_TRUE(contains(dir.read("out.txt"), "Questionnaire PD042: 1 writer"));
}

namespace {

// Runs args in-process in a child that the alarm ends after seconds, so that
// a run that waits for good shows as status -1 rather than hanging the tests.
RunResult runInChild(const std::vector<std::string>& args, const std::string& input, int seconds) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    ::alarm(static_cast<unsigned>(seconds));
    RunResult r = runInProcess(args, input);
    std::string told = std::to_string(r.status) + "\n" + r.err;
    if (::write(ends[1], told.data(), told.size()) < 0) ::_exit(3);
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string told;
  char block[4096];
  for (ssize_t n; (n = ::read(ends[0], block, sizeof block)) > 0;)
    told.append(block, static_cast<std::size_t>(n));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  RunResult r;
  std::size_t nl = told.find('\n');
  if (!WIFEXITED(status) || nl == std::string::npos) return r;
  r.status = std::stoi(told.substr(0, nl));
  r.err = told.substr(nl + 1);
  return r;
}

}  // namespace

// EDIT refuses, before it reads or asks anything, a file whose replacing
// would leave someone waiting or split it: it never waits for a pipe.
TEST(EditRefuses, PipesDevicesAndFilesOfSeveralNames) {
  struct Case {
    const char* name;
    void (*make)(const ScratchDir& dir);  // makes dir's s.txt
    std::string (*said)(const std::string& path);
  } cases[] = {
      {"a named pipe", [](const ScratchDir& dir) { ::mkfifo(dir.file("s.txt").c_str(), 0600); },
       [](const std::string& path) {
         return "\"" + path + "\" is a named pipe, not a message file...\n";
       }},
      {"a link to a named pipe",
       [](const ScratchDir& dir) {
         ::mkfifo(dir.file("pipe").c_str(), 0600);
         fs::create_symlink("pipe", dir.file("s.txt"));
       },
       [](const std::string& path) {
         return "\"" + path + "\" is a named pipe, not a message file...\n";
       }},
      {"a device",
       [](const ScratchDir& dir) { fs::create_symlink("/dev/null", dir.file("s.txt")); },
       [](const std::string& path) {
         return "\"" + path + "\" is a device, not a message file...\n";
       }},
      {"a socket",
       [](const ScratchDir& dir) {
         int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un at{};
         at.sun_family = AF_UNIX;
         std::string path = dir.file("s.txt");
         std::snprintf(at.sun_path, sizeof at.sun_path, "%s", path.c_str());
         ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
         ::close(fd);
       },
       [](const std::string& path) {
         return "\"" + path + "\" is a device, not a message file...\n";
       }},
      {"one of two names of a file",
       [](const ScratchDir& dir) {
         dir.write("s.txt", kMessage);
         fs::create_hard_link(dir.file("s.txt"), dir.file("other.txt"));
       },
       [](const std::string& path) {
         return "\"" + path +
                "\" is one of 2 names of one file (hard links); a saved edit would reach this "
                "name only, so EDIT will not change it...\n";
       }},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeQuestionnaire(dir);
    c.make(dir);
    std::vector<std::string> before = namesIn(dir.root);
    RunResult r = runInChild({"EDIT", dir.file("q/"), dir.file("s.txt")}, "1\n1\nN\n", 5);
    EXPECT_EQ(1, r.status) << c.name;
    EXPECT_EQ(c.said(dir.file("s.txt")), r.err) << c.name;
    EXPECT_EQ(before, namesIn(dir.root)) << c.name;
    if (fs::is_regular_file(dir.file("s.txt"))) {
      EXPECT_EQ(kMessage, dir.read("s.txt")) << c.name;
      EXPECT_EQ(kMessage, dir.read("other.txt")) << c.name;
    }
  }
}

namespace {

const std::string kMailbox =
    "From ann@example.org Sat Jan  2 10:00:00 2027\n"
    "From: ann@example.org\n"
    "Subject: my profile\n"
    "\n"
    "Hello,\n"
    "... PD042:AB\n"
    "\n";
const std::string kNewMail =
    "From bob@example.org Sat Jan  2 11:00:00 2027\n"
    "From: bob@example.org\n"
    "\n"
    "A mail that must not be lost.\n"
    "\n";

// How a mail program locks the mailbox it appends to.
enum class Delivery { kFcntl, kDotlock, kNoLock };

// Appends kNewMail to path as a mail program does: under an fcntl lock (and
// then, as careful ones do, on the file its name names once it has the
// lock), under a dotlock, or with no lock at all.
void deliver(const std::string& path, Delivery how) {
  std::string lock = path + ".lock";
  if (how == Delivery::kDotlock)
    while (::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644) < 0) ::usleep(1000);
  int fd = -1;
  for (;;) {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    if (how != Delivery::kFcntl) break;
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ::fcntl(fd, F_SETLKW, &whole);
    struct stat opened;
    struct stat named;
    if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
        opened.st_ino == named.st_ino)
      break;
    ::close(fd);
  }
  if (::write(fd, kNewMail.data(), kNewMail.size()) < 0) ::_exit(3);
  ::close(fd);
  if (how == Delivery::kDotlock) ::unlink(lock.c_str());
}

// A mail program in a process of its own, which delivers when told to go.
struct MailProgram {
  MailProgram(const std::string& path, Delivery how) {
    if (::pipe(go) != 0 || ::pipe(done) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::alarm(10);
      char c;
      if (::read(go[0], &c, 1) != 1) ::_exit(3);
      deliver(path, how);
      if (::write(done[1], &c, 1) != 1) ::_exit(3);
      ::_exit(0);
    }
  }
  ~MailProgram() {
    for (int fd : {go[0], go[1], done[0], done[1]}) ::close(fd);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
  // Lets it deliver, and waits a while for it to be done.
  void deliverNow() {
    if (::write(go[1], "g", 1) != 1) return;
    struct pollfd ends = {done[0], POLLIN, 0};
    ::poll(&ends, 1, 300);
  }
  int go[2] = {-1, -1};
  int done[2] = {-1, -1};
  pid_t pid = -1;
};

// A mail program that holds an fcntl lock on path when the save begins,
// and appends once it has held it for milliseconds.
struct MailProgramUnderWay {
  explicit MailProgramUnderWay(const std::string& path, int milliseconds = 300) {
    int locked[2];
    if (::pipe(locked) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::alarm(10);
      int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
      struct flock whole = {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      ::fcntl(fd, F_SETLKW, &whole);
      if (::write(locked[1], "l", 1) != 1) ::_exit(3);
      ::usleep(static_cast<useconds_t>(milliseconds) * 1000);
      if (::write(fd, kNewMail.data(), kNewMail.size()) < 0) ::_exit(3);
      ::_exit(0);
    }
    char c;
    if (::read(locked[0], &c, 1) != 1) pid = -1;
    ::close(locked[0]);
    ::close(locked[1]);
  }
  ~MailProgramUnderWay() {
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
  pid_t pid = -1;
};

}  // namespace

// Mail delivered into a mailbox while EDIT saves it is never lost: EDIT
// holds the locks mail programs honour from its look at what it read to the
// rename, or sees the change at its last look and saves nothing.
TEST(EditMailbox, MailDeliveredWhileTheMailboxIsSavedIsNeverLost) {
  struct Case {
    const char* name;
    Delivery how;
    bool under_way;  // the delivery holds its lock as the save begins
    bool saved;
    std::string err;
  } cases[] = {
      {"a delivery under an fcntl lock, right before the rename", Delivery::kFcntl, false, true,
       ""},
      {"a delivery under a dotlock, right before the rename", Delivery::kDotlock, false, true, ""},
      {"a delivery under no lock, right before the rename", Delivery::kNoLock, false, false,
       "was changed by another program while it was being edited...\n"},
      {"a delivery under an fcntl lock as the save begins", Delivery::kFcntl, true, false,
       "is locked by a mail program; waiting until it is free...\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeQuestionnaire(dir);
    dir.write("mbox", kMailbox);
    const std::string box = dir.file("mbox");
    RunResult r;
    if (c.under_way) {
      MailProgramUnderWay mail(box);
      r = runInProcess({"EDIT", dir.file("q/"), box}, "1\n1\nN\n");
    } else {
      MailProgram mail(box, c.how);
      r = runSwappingBeforeRename({"EDIT", dir.file("q/"), box}, "1\n1\nN\n",
                                  [&mail] { mail.deliverNow(); });
    }
    std::string after = dir.read("mbox");
    EXPECT_TRUE(contains(after, kNewMail)) << c.name << ": the new mail is lost";
    EXPECT_EQ(c.saved, contains(r.out, kSaved)) << c.name << ": " << r.err;
    EXPECT_EQ(c.saved ? 0 : 1, r.status) << c.name;
    if (c.saved) {
      EXPECT_TRUE(contains(after, "... PD042:BB\n")) << c.name;
    }
    EXPECT_TRUE(c.err.empty() ? r.err.empty() : contains(r.err, c.err)) << c.name << ": " << r.err;
    EXPECT_EQ((std::vector<std::string>{"mbox", "q"}), namesIn(dir.root)) << c.name;
  }
}

// A dotlock beside the mailbox is waited for while a mail program holds it;
// one untouched for five minutes was left by a program that died.
TEST(EditMailbox, ADotlockIsWaitedForUnlessItIsLeftOver) {
  struct Case {
    const char* name;
    int age_seconds;
    bool removed_meanwhile;  // by its mail program, a moment after the save begins
    bool waited;
  } cases[] = {
      {"a dotlock left ten minutes ago", 600, false, false},
      {"a dotlock a mail program holds for a moment", 0, true, true},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeQuestionnaire(dir);
    dir.write("mbox", kMailbox);
    dir.write("mbox.lock", "4242\n");
    const std::string lock = dir.file("mbox.lock");
    fs::last_write_time(lock, fs::last_write_time(lock) - std::chrono::seconds(c.age_seconds));
    pid_t remover = -1;
    if (c.removed_meanwhile && (remover = ::fork()) == 0) {
      ::usleep(300 * 1000);
      ::unlink(lock.c_str());
      ::_exit(0);
    }
    RunResult r = runInProcess({"EDIT", dir.file("q/"), dir.file("mbox")}, "1\n1\nN\n");
    if (remover > 0) ::waitpid(remover, nullptr, 0);
    EXPECT_EQ(0, r.status) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(dir.read("mbox"), "... PD042:BB\n")) << c.name;
    EXPECT_EQ(c.waited ? "\"" + dir.file("mbox") +
                             "\" is locked by a mail program; waiting until it is free...\n"
                       : "",
              r.err)
        << c.name;
    EXPECT_EQ((std::vector<std::string>{"mbox", "q"}), namesIn(dir.root)) << c.name;
  }
}

// Ctrl-C, a closed terminal or kill while EDIT holds a mailbox's dotlock
// (here while it waits for a mail program's fcntl lock) removes the dotlock,
// so that no mail is held up by it, and ends the run as the signal does.
TEST(EditMailbox, AnInterruptedSaveLeavesNoDotlock) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    ScratchDir dir;
    writeQuestionnaire(dir);
    dir.write("mbox", kMailbox);
    MailProgramUnderWay mail(dir.file("mbox"), 800);
    pid_t edit = ::fork();
    if (edit == 0) {
      ::alarm(10);
      RunResult r = runInProcess({"EDIT", dir.file("q/"), dir.file("mbox")}, "1\n1\nN\n");
      ::_exit(r.status);
    }
    for (int tries = 0; tries < 300 && !dir.exists("mbox.lock"); ++tries) ::usleep(1000);
    EXPECT_TRUE(dir.exists("mbox.lock")) << signal_number << ": EDIT made no dotlock";
    ::kill(edit, signal_number);
    int status = 0;
    ::waitpid(edit, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
        << signal_number << ": " << status;
    EXPECT_FALSE(dir.exists("mbox.lock")) << signal_number;
    EXPECT_FALSE(contains(dir.read("mbox"), "PD042:BB")) << signal_number;
  }
}

#endif
