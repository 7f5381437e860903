// source_reader.h - the line reader under the lexer.
//
// Reads the current source file (the analysis file or an include file)
// line by line in pieces of at most 199 characters, numbers every line with
// one running count, keeps it for the run and echoes it; handles the echo
// directives "// NOECHO" and "// ZOBRIK" and comments begun with "//"; and
// hands out single characters with a one-character push-back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// One line read by the compiler; kept until the end of the run because
// statement code and run-time messages point at it.
struct SourceLine {
  std::int32_t number = 0;  // running line number over all files read
  std::string text;         // the line as read, line end removed, tabs kept
};

// End of line and end of file as next_char gives them.  Every byte of the
// text comes back as 1 to 255, so end of file is -1: a byte 255 (or any byte
// from 128 up) in the text is an ordinary character, never the end.
constexpr int CH_END_OF_LINE = 0;
constexpr int CH_END_OF_FILE = -1;
constexpr std::size_t MAX_LINE_PIECE = 199;
constexpr int MAX_INCLUDE_DEPTH = 10;

// The file the lexer reads now and how far: for messages that name a line
// of that file as it stands in the file rather than by the running count.
struct SourcePlace {
  std::string name;        // the include file's path; empty for the analysis file
  std::int32_t line = 0;   // the line of that file being read, from 1
  bool midLine = false;    // the last piece read ended inside a longer line
};

struct ReaderState {
  std::vector<std::unique_ptr<SourceLine>> lines;  // every line read, in reading order
  SourceLine* current = nullptr;   // the newest line
  std::size_t position = 0;        // next character of current->text
  bool lineFinished = true;        // the next next_char reads a new line
  std::int32_t lineNumber = 0;     // running count of numbered lines
  bool haveSaved = false;          // a character waits in the push-back slot
  int savedChar = 0;               // that character
  SourceLine* savedLine = nullptr; // and the line it came from
  bool lineContinues = false;     // the newest line is a 199-character piece of a longer one
  std::vector<std::FILE*> includeStack;  // files that included the current one, innermost last
  SourcePlace place;                      // the current file
  std::vector<SourcePlace> includePlaces; // the places of the files in includeStack
};

extern ReaderState readerState;

// Closes the include files the lexer opened, gives runState.source back the
// analysis file and forgets every line.  Call it before reset_run_state(),
// which closes runState.source, and before the next run opens its file.
void reset_reader();
// The next character: 1 to 255 for a byte of the text, CH_END_OF_LINE,
// CH_END_OF_FILE.  *line (when line is not null) gets the current line.
int next_char(SourceLine** line);
void unread_char(int ch, SourceLine* line);
// The newest line read (for messages "at the line most recently read"); may be null.
SourceLine* current_line();
// The number of a line for a message: NO_LINE when there is no line.
std::int32_t line_number(const SourceLine* line);
// Makes `file`, opened as `name` by an #include, the file the lexer reads;
// the including file is taken up again by end_include.
void begin_include(std::FILE* file, const std::string& name);
// Closes the current include file and goes back to the file that included it.
void end_include();
// Reads one whole raw line from a file, line end removed; false at end of file.
bool read_raw_line(std::FILE* file, std::string& text);
