// file_names.cpp - default extensions, the derived listing name and where
// the files an analysis reads are found.
#include "base/file_names.h"

#include <sys/stat.h>

#include <cctype>

namespace {

// Where the file-name part begins: a '.' in a directory name is no extension.
std::size_t file_part_start(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_upper_letter(char c) { return c >= 'A' && c <= 'Z'; }

std::string in_case_of(char last, const std::string& extension) {
  std::string result = extension;
  for (char& c : result) {
    c = static_cast<char>(is_upper_letter(last) ? std::toupper(static_cast<unsigned char>(c))
                                                : std::tolower(static_cast<unsigned char>(c)));
  }
  return result;
}

}  // namespace

std::string with_default_extension(const std::string& name, const std::string& extension) {
  if (name.find('.', file_part_start(name)) != std::string::npos) return name;
  std::string result = name;
  while (!result.empty() && (result.back() == ' ' || result.back() == '\t')) result.pop_back();
  char last = result.empty() ? '\0' : result.back();
  return result + "." + in_case_of(last, extension);
}

std::string derived_listing_path(const std::string& analysisPath) {
  std::size_t start = file_part_start(analysisPath);
  std::size_t dot = analysisPath.find('.', start);
  if (dot == std::string::npos) dot = analysisPath.size();
  // A name that begins with '.' has no letter before it and gets lower case.
  char before = dot > start ? analysisPath[dot - 1] : '\0';
  return analysisPath.substr(0, dot) + "." + in_case_of(before, "lst");
}

std::string input_file_path(const std::string& name, const std::string& analysisPath) {
  if (name.empty() || name[0] == '/' || is_regular_file(name)) return name;
  // An analysis run from elsewhere (qarto examples/fit) finds the files that
  // lie beside it.
  std::size_t directoryEnd = file_part_start(analysisPath);
  if (directoryEnd == 0) return name;
  std::string beside = analysisPath.substr(0, directoryEnd) + name;
  return is_regular_file(beside) ? beside : name;
}
