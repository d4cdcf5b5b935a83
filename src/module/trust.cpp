#include "module/trust.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "format.h"

namespace {

bool trustedOwner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

// Why what, the file or a folder above it, lets someone else change the path;
// empty when it does not. sticky_passes tells whether a folder's sticky bit
// makes its being writable harmless.
std::string untrustedPart(const std::string& what, const struct stat& st, bool sticky_passes) {
  if (!trustedOwner(st.st_uid))
    return format("%s belongs to another user (uid %lu)", what.c_str(),
                  static_cast<unsigned long>(st.st_uid));
  if (sticky_passes && st.st_uid == 0 && (st.st_mode & S_ISVTX)) return {};
  if (st.st_mode & S_IWOTH) return what + " is writable by anyone";
  if (st.st_mode & S_IWGRP) return what + " is writable by its group";
  return {};
}

// Why the folder lets someone else change what lies below it; empty when it
// does not.
std::string untrustedFolder(const std::string& folder) {
  struct stat st;
  std::string what = "the folder " + folder;
  if (::lstat(folder.c_str(), &st) != 0)
    return what + " can't be examined: " + std::strerror(errno);
  // realpath left no link in the path, so one now means it was changed.
  if (!S_ISDIR(st.st_mode)) return what + " changed while it was checked";
  return untrustedPart(what, st, true);
}

}  // namespace

std::string untrustedBecause(const std::string& path, const struct stat& file) {
  std::string why = untrustedPart("it", file, false);
  for (std::size_t slash = path.rfind('/'); why.empty() && slash != std::string::npos;
       slash = slash == 0 ? std::string::npos : path.rfind('/', slash - 1))
    why = untrustedFolder(slash == 0 ? "/" : path.substr(0, slash));
  if (!why.empty()) return why;
  // Checked only now: until every folder was found safe, someone else could
  // have put another file at path.
  struct stat now;
  if (::lstat(path.c_str(), &now) != 0 || now.st_dev != file.st_dev || now.st_ino != file.st_ino)
    return "it changed while it was checked";
  return {};
}
