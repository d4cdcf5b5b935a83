// The message files under a folder, such as a mail program's Maildir or MH
// folder, one after another in an order that does not change between runs.
#pragma once

#include <functional>
#include <string>

// True when nothing is at path any more, as when a mail program has moved a
// message on since the walk listed it.
bool isGone(const std::string& path);

// The size of the regular file at path (also through a symbolic link); -1
// for anything else.
long long regularFileSize(const std::string& path);

// Hands visit the path of every regular file under folder, at any depth, in
// the order of their paths compared byte by byte. Files and folders whose
// names start with "." are left out, a mail program's own files among them,
// and so is the tmp/ of a Maildir (a folder holding cur/, new/ and tmp/),
// where messages are still being delivered. A symbolic link is followed only
// to a regular file: a link to a folder, and so any loop, is never entered.
//
// Only the folders on the way down from folder are held at once, each as the
// sorted list of its names: the walk's memory grows with the largest folder
// and the depth, not with the whole tree.
//
// visit returns false to end the walk early. Returns false when a folder
// cannot be read, with its path in unreadable; true otherwise.
bool walkFolder(const std::string& folder, const std::function<bool(const std::string&)>& visit,
                std::string& unreadable);
