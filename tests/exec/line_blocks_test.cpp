// line_blocks_test.cpp - the lines of a data source read in blocks: the same
// lines as read_raw_line reads one character at a time, across the ends of
// blocks, for lines longer than a block, with and without a last line feed,
// from a file that has been read from before, and what they tell of the
// bytes still to come.
#include "exec/line_blocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lang/source_reader.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File file_holding(const std::string& text) {
  File file(std::tmpfile());
  std::fwrite(text.data(), 1, text.size(), file.get());
  std::rewind(file.get());
  return file;
}

std::vector<std::string> block_lines(std::FILE* file) {
  LineBlocks blocks = line_blocks(file);
  std::vector<std::string> lines;
  std::string_view line;
  while (next_line(blocks, line)) lines.emplace_back(line);
  return lines;
}

std::vector<std::string> raw_lines(std::FILE* file) {
  std::vector<std::string> lines;
  std::string line;
  while (read_raw_line(file, line)) lines.push_back(line);
  return lines;
}

TEST(LineBlocks, GiveTheLinesThatReadRawLineGives) {
  const std::size_t block = std::size_t{1} << 20;
  std::string manyShort;
  for (int i = 0; i < 200000; ++i) manyShort += std::to_string(i) + " " + std::to_string(i * 7) + "\r\n";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"one line feed", "\n"},
      {"no last line feed", "1 2\n3 4"},
      {"empty lines", "\n\n1\n\n"},
      {"carriage returns", "1\r\n2\r\r\n\r\n3\r"},
      {"a NUL inside a line", std::string("1\0002\n3\n", 6)},
      {"lines across many blocks", manyShort},
      {"a line feed right at the end of a block", std::string(block - 1, 'a') + "\n" + "b\n"},
      {"a line feed right after a block", std::string(block, 'a') + "\nb"},
      {"a line of three blocks", "x\n" + std::string(3 * block + 17, '7') + "\ny\n"},
      // A small file is read in one block of its own size, a page at least.
      {"a page less one byte", std::string(4094, 'p') + "\n"},
      {"one page", std::string(4095, 'p') + "\n"},
      {"one page and a line feed", std::string(4096, 'p') + "\n"},
      {"a page without a last line feed", "1\n" + std::string(4094, 'p')},
      {"just under a block", std::string(block - 2, 'q') + "\nr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File forBlocks = file_holding(c.text);
    File forRaw = file_holding(c.text);
    const std::vector<std::string> expected = raw_lines(forRaw.get());
    EXPECT_EQ(block_lines(forBlocks.get()), expected);
    EXPECT_EQ(std::ferror(forBlocks.get()), 0);
  }
}

TEST(LineBlocks, ReadWhatIsWrittenAfterTheBlockWasSized) {
  // A data file still being written: the block is sized for the bytes
  // there when reading begins, and the lines written since are read too.
  File file = file_holding("1 2\n3 4\n");
  LineBlocks blocks = line_blocks(file.get());
  EXPECT_EQ(blocks.expected, 8u);
  std::string more;
  for (int i = 0; i < 3000; ++i) more += std::to_string(i) + " " + std::to_string(2 * i) + "\n";
  std::fseek(file.get(), 0, SEEK_END);
  std::fwrite(more.data(), 1, more.size(), file.get());
  std::fflush(file.get());
  std::fseek(file.get(), 0, SEEK_SET);
  std::vector<std::string> lines;
  std::string_view line;
  while (next_line(blocks, line)) lines.emplace_back(line);
  ASSERT_EQ(lines.size(), 3002u);
  EXPECT_EQ(lines[1], "3 4");
  EXPECT_EQ(lines[2], "0 0");
  EXPECT_EQ(lines.back(), "2999 5998");
}

TEST(LineBlocks, GoOnWhereTheFileWasLeft) {
  // The records after DATA; follow lines that the compiler read itself,
  // and a character it read and pushed back.
  File file = file_holding("DATA;\n1 2\n3 4\n");
  std::string first;
  ASSERT_TRUE(read_raw_line(file.get(), first));
  EXPECT_EQ(first, "DATA;");
  const int c = std::getc(file.get());
  std::ungetc(c, file.get());
  // The bytes left in the file are known before they are read, and counted
  // as the lines are handed out.
  LineBlocks blocks = line_blocks(file.get());
  EXPECT_EQ(blocks.expected, 8u);
  std::string_view line;
  ASSERT_TRUE(next_line(blocks, line));
  EXPECT_EQ(line, "1 2");
  EXPECT_EQ(blocks.handedOut, 4u);
  ASSERT_TRUE(next_line(blocks, line));
  EXPECT_EQ(line, "3 4");
  EXPECT_EQ(blocks.handedOut, 8u);
  EXPECT_FALSE(next_line(blocks, line));
  // And the file is left at its end.
  EXPECT_EQ(std::getc(file.get()), EOF);
}

}  // namespace
