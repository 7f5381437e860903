// open_input_file.cpp - opening the files QARTO reads.
#include <sys/stat.h>

#include "base/file_names.h"

std::FILE* open_input_file(const std::string& path) {
  struct stat info {};
  // A directory can be opened on this platform but never read; refuse it here
  // so that it is reported like any file that cannot be opened.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  return std::fopen(path.c_str(), "r");
}
