// listing_file.cpp - opening and closing the listing: never over one of
// the run's inputs, and never while another run writes it.
#include "app/listing_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <set>
#include <string_view>
#include <vector>

#include "base/file_identity.h"
#include "base/file_names.h"
#include "base/messages.h"
#include "base/run_state.h"
#include "platform/number_format.h"

namespace {

constexpr int INCLUDE_SCAN_DEPTH = 8;

bool word_at(std::string_view text, std::size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (std::toupper(static_cast<unsigned char>(text[at + k])) != word[k]) return false;
  }
  const bool startsWord = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
  const std::size_t end = at + word.size();
  const bool endsWord = end >= text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_');
  return startsWord && endsWord;
}

// The quoted name after a keyword at `at`, blanks between; empty when none.
std::string quoted_after(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at >= text.size() || text[at] != '"') return "";
  const std::size_t close = text.find_first_of("\"\n", at + 1);
  if (close == std::string_view::npos || text[close] != '"') return "";
  return std::string(text.substr(at + 1, close - at - 1));
}

struct NamedInput {
  std::string path;
  std::string role;
};

// The data and include files an analysis names, found as the compiler
// will find them.  The listing is opened before the compiler reads them,
// so this look ahead is what keeps "qarto fit.qvf data.dat" from
// destroying the data; a name in a comment is looked at too, which at
// worst refuses a listing that would have overwritten a file the analysis
// mentions.
void named_inputs(const std::string& path, const std::string& analysisPath, int depth, std::set<std::string>& seen,
                  std::vector<NamedInput>& inputs) {
  if (depth > INCLUDE_SCAN_DEPTH || !seen.insert(path).second) return;
  std::FILE* file = open_input_file(path);
  if (file == nullptr) return;
  std::string text;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  for (std::size_t at = text.find_first_of("dD#"); at != std::string::npos; at = text.find_first_of("dD#", at + 1)) {
    if (text[at] == '#' && text.compare(at, 8, "#include") == 0) {
      const std::string name = quoted_after(text, at + 8);
      if (name.empty()) continue;
      const std::string found = input_file_path(with_default_extension(name, "qvf"), analysisPath);
      inputs.push_back({found, "include file"});
      named_inputs(found, analysisPath, depth + 1, seen, inputs);
    } else if (word_at(text, at, "DATA")) {
      const std::string name = quoted_after(text, at + 4);
      if (!name.empty()) inputs.push_back({input_file_path(with_default_extension(name, "dat"), analysisPath), "data file"});
    }
  }
}

void refuse(const std::string& text) {
  plain_error(text);
  note_exit_status(STATUS_INPUT);
}

}  // namespace

std::FILE* open_listing(const std::string& listingPath, const std::string& analysisPath, bool& refused) {
  refused = false;
  std::vector<NamedInput> inputs{{analysisPath, "analysis file"}};
  std::set<std::string> seen;
  named_inputs(analysisPath, analysisPath, 0, seen, inputs);
  for (const NamedInput& input : inputs) {
    if (same_file(listingPath, input.path)) {
      refuse(format_text("Unable to open listing file: %s\n--> Error: It is the same file as the %s %s",
                         listingPath.c_str(), input.role.c_str(), input.path.c_str()));
      refused = true;
      return nullptr;
    }
  }
  // Not truncated here (see close_listing), and above all not before the
  // lock is held: a run that finds the listing in use must leave the other
  // run's text alone.
  const int fd = ::open(listingPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    refuse(format_text("Unable to open listing file: %s", listingPath.c_str()));
    return nullptr;
  }
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // Only a regular file is locked: a device such as /dev/null or a terminal
  // is shared by every run that writes to it, and none of them owns it.
  if (regular && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == ENOLCK) {
      write_report(format_text("Warning: the file system of %s cannot lock it; another run could write it too.\n",
                               listingPath.c_str()));
    } else {
      ::close(fd);
      refuse(format_text("Listing file %s is in use by another run", listingPath.c_str()));
      refused = true;
      return nullptr;
    }
  }
  std::FILE* listing = ::fdopen(fd, "w");
  if (listing == nullptr) {
    ::close(fd);
    refuse(format_text("Unable to open listing file: %s", listingPath.c_str()));
  }
  return listing;
}

bool close_listing(std::FILE* listing) {
  bool failed = std::ferror(listing) != 0 || std::fflush(listing) != 0;
  const int fd = ::fileno(listing);
  struct stat info {};
  if (!failed && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end < 0 || (info.st_size > end && ::ftruncate(fd, end) != 0)) failed = true;
  }
  if (std::fclose(listing) != 0) failed = true;
  return !failed;
}
