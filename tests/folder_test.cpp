// Walking a folder of message files: which files, in which order.
#include "messages/folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dostext.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// The files walkFolder hands on under dir's root, relative to it, each on a
// line; "unreadable: PATH" ends the list when a folder could not be read.
std::string walked(const ScratchDir& dir, const std::string& folder = "") {
  std::string list;
  std::string unreadable;
  // No separator is put in here, so dir.path() has to end in one for ".mail" to name something
  // inside the scratch folder.
  std::string root = dir.path() + folder;
  bool read = walkFolder(
      root,
      [&](const std::string& path) {
        // Just the scratch folder's own path is cut off, so a walk of "tree" still lists "tree/a".
        list += path.substr(dir.path().size()) + "\n";
        return true;
      },
      unreadable);
  // substr throws if the string is shorter than the scratch path, so a walk that returns false
  // must have set unreadable to a path in there.
  if (!read) list += "unreadable: " + unreadable.substr(dir.path().size()) + "\n";
  return list;
}

void makeFiles(const ScratchDir& dir, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    fs::create_directories(fs::path(dir.file(name)).parent_path());
    dir.write(name, "x");
  }
}

}  // namespace

// The expected lists follow the byte values of whole paths: '-' is 0x2D, '.' 0x2E, '/' 0x2F and
// '0' 0x30. So a-b and a.txt come before a/x, and a/y/z before a/y0. Sorting each folder by bare
// names would put the folder a ahead of a-b and fail the first row.
TEST(Folder, FilesComeInTheOrderOfTheirPathsHiddenOnesLeftOut) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::string walked;
  } cases[] = {
      {"bytes decide, across the levels: '.' and '-' come before '/'",
       {"a/x", "a.txt", "a-b", "ab", "B", "a/y/z", "a/y0"},
       "B\na-b\na.txt\na/x\na/y/z\na/y0\nab\n"},
      {"MH numbers sort as text",
       {"inbox/1", "inbox/2", "inbox/10", "inbox/.mh_sequences"},
       "inbox/1\ninbox/10\ninbox/2\n"},
      {"hidden files and folders, at any depth",
       {".profile", "keep", ".git/HEAD", "sub/.hidden", "sub/.dots/x", "sub/shown"},
       "keep\nsub/shown\n"},
      {"a Maildir's tmp/ holds messages still being written",
       {"Maildir/cur/1:2,S", "Maildir/new/2", "Maildir/tmp/3", "Maildir/.Sent/cur/4"},
       "Maildir/cur/1:2,S\nMaildir/new/2\n"},
      {"a tmp/ in any other folder is read", {"box/tmp/1", "box/cur/2"}, "box/cur/2\nbox/tmp/1\n"},
      {"empty folders", {"a/b/c/x"}, "a/b/c/x\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    makeFiles(dir, c.files);
    // Each row also gets two nested folders without files, which must neither add a line nor make
    // the walk fail.
    fs::create_directories(dir.file("empty/deeper"));
    EXPECT_EQ(c.walked, walked(dir)) << c.name;
  }
}

TEST(Folder, TheFolderGivenMayBeHiddenAndEndInASeparatorOrNot) {
  ScratchDir dir;
  makeFiles(dir, {".mail/cur/1", ".mail/new/2"});
  EXPECT_EQ(".mail/cur/1\n.mail/new/2\n", walked(dir, ".mail"));
  EXPECT_EQ(".mail/cur/1\n.mail/new/2\n", walked(dir, ".mail/"));
}

// The third call returns false, since 3 < 3 does not hold, and it comes from inside c. The stop
// must therefore reach the outer level too, or "e" would be seen. A walk ended this way still
// returns true; false is kept for a folder that cannot be read.
TEST(Folder, AWalkEndsWhenVisitSaysSo) {
  ScratchDir dir;
  makeFiles(dir, {"a", "b", "c/d", "e"});
  std::vector<std::string> seen;
  std::string unreadable;
  EXPECT_TRUE(walkFolder(
      dir.path(),
      [&](const std::string& path) {
        seen.push_back(path);
        return seen.size() < 3;
      },
      unreadable));
  EXPECT_EQ((std::vector<std::string>{dir.file("a"), dir.file("b"), dir.file("c/d")}), seen);
}

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// A link counts by what it finally leads to: to-link reaches a regular file through to-file and is
// listed, under its own name. Links to folders are passed over, so up and here cannot send the
// walk in circles. The dangling link, the link to itself and the fifo are left out without making
// the walk fail.
TEST(Folder, LinksAreFollowedOnlyToFiles) {
  ScratchDir dir;
  makeFiles(dir, {"tree/a", "tree/sub/b", "elsewhere/c", "elsewhere/inner/d"});
  fs::create_symlink(dir.file("elsewhere/c"), dir.file("tree/to-file"));
  fs::create_symlink("to-file", dir.file("tree/to-link"));
  fs::create_symlink(dir.file("elsewhere"), dir.file("tree/to-folder"));
  fs::create_symlink("..", dir.file("tree/sub/up"));
  fs::create_symlink(".", dir.file("tree/sub/here"));
  fs::create_symlink("nowhere", dir.file("tree/dangling"));
  fs::create_symlink("loop", dir.file("tree/loop"));
  ASSERT_EQ(0, ::mkfifo(dir.file("tree/fifo").c_str(), 0600));
  EXPECT_EQ("tree/a\ntree/sub/b\ntree/to-file\ntree/to-link\n", walked(dir, "tree"));
  // The folder given is followed, link or not.
  fs::create_symlink(dir.file("tree"), dir.file("link-to-tree"));
  EXPECT_EQ("link-to-tree/a\nlink-to-tree/sub/b\nlink-to-tree/to-file\nlink-to-tree/to-link\n",
            walked(dir, "link-to-tree"));
}

// Root reads every folder, so the walk is tried as another user then.
TEST(FolderDeathTest, AFolderThatCannotBeReadIsNamed) {
  // In this style the child starts the test program again and runs this test up to EXPECT_EXIT, so
  // the setup above it runs there as well.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  makeFiles(dir, {"box/a", "box/locked/b", "box/z"});
  fs::permissions(dir.file("box/locked"), fs::perms::none);
  auto walkAsAnotherUser = [&] {
    // The user is changed in the child alone, so the parent keeps its rights. Status 3 does not
    // match the expected 0, so a failed change fails the test.
    if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(3);
    std::fputs(walked(dir, "box").c_str(), stderr);
    std::_Exit(0);
  };
  // box/z is absent from the expected output: the walk stops at the first folder it cannot read.
  EXPECT_EXIT(walkAsAnotherUser(), testing::ExitedWithCode(0),
              "^box/a\nunreadable: box/locked/\n$");
  fs::permissions(dir.file("box/locked"), fs::perms::owner_all);
}

// A folder mounted inside itself is a loop that no link shows: the walk does
// not enter it a second time. Mounting needs root and a mount namespace of the
// child's own.
TEST(FolderDeathTest, AFolderMountedInsideItselfIsWalkedOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScratchDir dir;
  makeFiles(dir, {"tree/a", "tree/inner/b"});
  auto walkWithALoop = [&] {
    // The order matters: first a mount namespace of its own, then all mounts made private so that
    // nothing spreads back to the parent's, and only then tree bound onto tree/inner. From there
    // on tree/inner shows tree itself and covers the file b, which is why tree/a is the one line
    // expected.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(dir.file("tree").c_str(), dir.file("tree/inner").c_str(), nullptr, MS_BIND,
                nullptr) != 0)
      std::_Exit(3);
    std::fputs(walked(dir, "tree").c_str(), stderr);
    std::_Exit(0);
  };
  if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  EXPECT_EXIT(walkWithALoop(), testing::ExitedWithCode(0), "^tree/a\n$");
}
#endif

TEST(Folder, AMissingFolderCannotBeRead) {
  ScratchDir dir;
  // A missing folder is reported like a locked one, with a separator at the end of its path.
  EXPECT_EQ("unreadable: gone/\n", walked(dir, "gone"));
  EXPECT_FALSE(isFolder(dir.file("gone")));
  EXPECT_TRUE(isFolder(dir.path()));
  dir.write("file", "x");
  EXPECT_FALSE(isFolder(dir.file("file")));
}
