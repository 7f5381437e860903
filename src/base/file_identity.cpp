// file_identity.cpp - whether two names lead to the same file, and the
// files a run reads and writes.
#include "base/file_identity.h"

#include <sys/stat.h>

#include <unordered_set>
#include <vector>


namespace {

struct Identity {
  bool exists = false;   // the name leads to a file
  bool regular = false;  // ... and it is a regular file
  bool named = false;    // it does not exist, but its directory does
  dev_t device = 0;      // of the file, or of its directory
  ino_t inode = 0;
  std::string name;      // the last name, where the file does not exist
};

Identity identity_of(const std::string& path) {
  Identity id;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    id.exists = true;
    id.regular = S_ISREG(info.st_mode);
    id.device = info.st_dev;
    id.inode = info.st_ino;
    return id;
  }
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  id.name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!id.name.empty() && ::stat(directory.c_str(), &info) == 0) {
    id.named = true;
    id.device = info.st_dev;
    id.inode = info.st_ino;
  }
  return id;
}

bool same(const Identity& a, const Identity& b) {
  if (a.exists && b.exists) return a.regular && b.regular && a.device == b.device && a.inode == b.inode;
  return a.named && b.named && a.device == b.device && a.inode == b.inode && a.name == b.name;
}

struct RunFile {
  std::string path;
  std::string role;
};

std::vector<RunFile> runFiles;
std::unordered_set<std::string> notedPaths;  // an include read many times is noted once

}  // namespace

bool same_file(const std::string& a, const std::string& b) { return same(identity_of(a), identity_of(b)); }

void note_run_file(const std::string& path, const std::string& role) {
  if (notedPaths.insert(path).second) runFiles.push_back({path, role});
}

std::string run_file_collision(const std::string& path, const std::string& role) {
  // Looked at afresh each time: an output noted before it was written exists now.
  const Identity id = identity_of(path);
  for (const RunFile& file : runFiles) {
    if (file.path == path && file.role == role) continue;
    if (same(id, identity_of(file.path))) {
      return file.role + " " + file.path;
    }
  }
  return "";
}

void reset_run_files() {
  runFiles.clear();
  notedPaths.clear();
}
