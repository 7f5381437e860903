// line_blocks.cpp - the lines of a data source, read in blocks of a megabyte
// and found with memchr.
#include "exec/line_blocks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t BLOCK_BYTES = std::size_t{1} << 20;
// A file known to be small gets a block its size (and one byte, so that
// the end is seen in the first read), never less than a page: most data
// are a few kilobytes, and a megabyte that is cleared, mapped and unmapped
// costs a small run more than reading its records.
constexpr std::size_t SMALLEST_BLOCK = 4096;

std::string_view without_return(const char* first, std::size_t length) {
  if (length > 0 && first[length - 1] == '\r') --length;
  return {first, length};
}

// Moves the unread bytes to the front and reads after them; a buffer that
// holds nothing but one unfinished line is doubled first.
void refill(LineBlocks& blocks) {
  std::vector<char>& buffer = blocks.buffer;
  const std::size_t unread = blocks.end - blocks.begin;
  if (blocks.begin > 0 && unread > 0) std::memmove(buffer.data(), buffer.data() + blocks.begin, unread);
  blocks.begin = 0;
  blocks.end = unread;
  if (unread == buffer.size()) buffer.resize(buffer.size() * 2);
  const std::size_t got = std::fread(buffer.data() + unread, 1, buffer.size() - unread, blocks.file);
  blocks.end += got;
  if (got == 0) blocks.atEnd = true;
}

}  // namespace

LineBlocks line_blocks(std::FILE* file) {
  LineBlocks blocks;
  blocks.file = file;
  struct stat status {};
  const long position = std::ftell(file);
  const bool regular = position >= 0 && ::fstat(::fileno(file), &status) == 0 && S_ISREG(status.st_mode);
  if (regular && status.st_size > position) blocks.expected = static_cast<std::uint64_t>(status.st_size - position);
  std::size_t bytes = BLOCK_BYTES;
  if (regular && blocks.expected < BLOCK_BYTES) {
    bytes = std::max(SMALLEST_BLOCK, static_cast<std::size_t>(blocks.expected) + 1);
  }
  blocks.buffer.resize(bytes);
  return blocks;
}

bool next_line(LineBlocks& blocks, std::string_view& line) {
  std::size_t searched = 0;  // bytes after begin already known to hold no line feed
  for (;;) {
    const char* first = blocks.buffer.data() + blocks.begin;
    const std::size_t unread = blocks.end - blocks.begin;
    if (const void* feed = std::memchr(first + searched, '\n', unread - searched)) {
      const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(feed) - first);
      line = without_return(first, length);
      blocks.begin += length + 1;
      blocks.handedOut += length + 1;
      return true;
    }
    searched = unread;
    if (blocks.atEnd) {
      if (unread == 0) return false;
      // The last line of a file that does not end in a line feed.
      line = without_return(first, unread);
      blocks.begin = blocks.end;
      blocks.handedOut += unread;
      return true;
    }
    refill(blocks);
  }
}
