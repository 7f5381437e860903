// open_input_file.cpp - opening the files QARTO reads.
#include <sys/stat.h>

#include "base/file_names.h"

std::FILE* open_input_file(const std::string& path) {
  struct stat info {};
  // A directory can be opened on this platform but never read; refuse it here
  // so that it is reported like any file that cannot be opened.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return nullptr;
  // Editors on some systems begin a UTF-8 text with a byte-order mark; it is
  // no character of the text.
  const int mark[3] = {0xEF, 0xBB, 0xBF};
  int read = 0;
  while (read < 3 && std::getc(file) == mark[read]) ++read;
  if (read < 3) std::rewind(file);
  return file;
}
