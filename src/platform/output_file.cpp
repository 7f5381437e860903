// output_file.cpp - writing a file QARTO makes whole or not at all.
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The temporary file being written, for remove_live_temporary; a signal
// handler reads it, so it is a plain buffer and a flag, never a std::string.
char liveTemporary[4096];
volatile std::sig_atomic_t liveTemporarySet = 0;

// The mode a file created now would get.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Writes every byte, going on after an interrupted write; the errno of the
// failure, or 0.
int write_bytes(int fd, const std::string& bytes) {
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

FileWrite fail(std::string* error, int code, FileWrite kind) {
  if (error != nullptr) *error = std::strerror(code);
  return kind;
}

FileWrite write_in_place(const std::string& path, const std::string& bytes, std::string* error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(error, errno, FileWrite::NotOpened);
  int code = write_bytes(fd, bytes);
  if (::close(fd) != 0 && code == 0) code = errno;
  return code == 0 ? FileWrite::Written : fail(error, code, FileWrite::NotWritten);
}

FileWrite write_whole(const std::string& path, const std::string& bytes, std::string* error) {
  if (path.empty()) return fail(error, ENOENT, FileWrite::NotOpened);
  struct stat target {};
  const bool exists = ::lstat(path.c_str(), &target) == 0;
  if (exists && (!S_ISREG(target.st_mode) || target.st_nlink > 1)) return write_in_place(path, bytes, error);
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string pattern = directory + "." + name + ".XXXXXX";
  if (pattern.size() >= sizeof liveTemporary) return write_in_place(path, bytes, error);
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');
  // The name is published before the file exists, so that a second signal
  // between mkstemp and the bookkeeping cannot leave it behind.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    // A directory QARTO may not create files in may still hold a file it
    // may rewrite, as it always could.
    if (exists) return write_in_place(path, bytes, error);
    return fail(error, errno, FileWrite::NotOpened);
  }
  std::memcpy(liveTemporary, temporary.data(), temporary.size());
  liveTemporarySet = 1;
  const mode_t mode = exists ? static_cast<mode_t>(target.st_mode & 07777) : new_file_mode();
  int code = ::fchmod(fd, mode) == 0 ? 0 : errno;
  if (code == 0) code = write_bytes(fd, bytes);
  if (::close(fd) != 0 && code == 0) code = errno;
  if (code == 0 && ::rename(temporary.data(), path.c_str()) != 0) code = errno;
  if (code != 0) ::unlink(temporary.data());
  liveTemporarySet = 0;
  return code == 0 ? FileWrite::Written : fail(error, code, FileWrite::NotWritten);
}

}  // namespace

FileWrite write_output_file(const std::string& path, const std::string& bytes) {
  return write_whole(path, bytes, nullptr);
}

bool write_file_whole(const std::string& path, const std::string& bytes, std::string* error) {
  return write_whole(path, bytes, error) == FileWrite::Written;
}

void remove_live_temporary() {
  if (liveTemporarySet != 0) ::unlink(liveTemporary);
}
