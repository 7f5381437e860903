// line_blocks.h - the lines of a data source, read in large blocks.
//
// Observations come in files of millions of lines; reading them a character
// at a time costs more than converting their numbers.  The source is read
// in blocks of a megabyte (a smaller file in one block of its size), each
// line is found with memchr and handed out in place, as a view into the
// block, until the next line is asked for.  A line longer than a block
// makes the block grow, so lines may be of any length.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

struct LineBlocks {
  std::FILE* file = nullptr;
  std::vector<char> buffer;
  std::size_t begin = 0, end = 0;  // the bytes of buffer not yet handed out
  bool atEnd = false;              // the file has nothing more to give
  std::uint64_t handedOut = 0;     // bytes of the lines handed out so far, line feeds included
  std::uint64_t expected = 0;      // bytes from the start to the end of a regular file; 0 when unknown
};

// Lines from the current position of `file` (which may have been read
// from before: the records after DATA; follow the statements).  For a
// regular file the bytes left in it are known from the start, so that the
// reader can tell how many records are coming.
LineBlocks line_blocks(std::FILE* file);
// The next line, its line feed and one carriage return before it removed,
// as read_raw_line gives it; false at the end of the file or on a read
// error (std::ferror tells which).
bool next_line(LineBlocks& blocks, std::string_view& line);
