// Replacing a file: EDIT's save and POLL's results never write through a
// symbolic link that someone else put in their way, whether it was there
// from the start or swapped in while the run was busy.
#include "replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "support.h"

#ifndef _WIN32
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
    plantLink(dir, c, kProtected);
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
      EXPECT_EQ(kProtected, dir.read("home/target.txt")) << c.name;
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

// POLL holds no file: a link swapped in for its results file is replaced by
// the results, never written through.
TEST(Replace, PollReplacesALinkSwappedInBeforeTheRenameItself) {
  ScratchDir dir;
  writeQuestionnaire(dir);
  dir.write("msg.txt", kMessage);
  dir.write("out.txt", "old results\n");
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

#endif
