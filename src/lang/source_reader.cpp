// source_reader.cpp - the line reader under the lexer: numbered, kept and
// echoed lines of at most 199 characters, the echo directives, "//"
// comments and a one-character push-back.
#include "lang/source_reader.h"

#include <cstdint>
#include <cstring>

#include "base/messages.h"
#include "base/run_state.h"

ReaderState readerState;

namespace {

bool begins_with(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Reads the next piece of a line: up to the line end or 199 characters.  A
// line end right after a full piece belongs to that piece, so a line of
// exactly 199 characters is one line, not one and an empty one.
bool read_piece(std::FILE* file, std::string& text) {
  text.clear();
  readerState.lineContinues = false;
  int c = std::getc(file);
  if (c == EOF) return false;
  SourcePlace& place = readerState.place;
  if (!place.midLine && place.line < INT32_MAX) place.line++;
  place.midLine = false;
  while (c != EOF && c != '\n') {
    text += static_cast<char>(c);
    if (text.size() == MAX_LINE_PIECE) {
      int after = std::getc(file);
      if (after == '\r') {
        int next = std::getc(file);
        if (next != '\n' && next != EOF) std::ungetc(next, file);
      } else if (after != '\n' && after != EOF) {
        std::ungetc(after, file);
        readerState.lineContinues = true;
        place.midLine = true;
      }
      return true;
    }
    c = std::getc(file);
  }
  return true;
}

// Reads pieces until one that is a line of the program; false at end of file.
bool read_program_line(std::string& text) {
  for (;;) {
    if (runState.source == nullptr || !read_piece(runState.source, text)) return false;
    // A carriage return (or a stray NUL byte) ends the line's text.
    std::size_t end = text.find_first_of(std::string("\r\0", 2));
    if (end != std::string::npos) text.resize(end);
    if (begins_with(text, "// ZOBRIK")) {
      runState.screenEcho = false;
      continue;
    }
    if (begins_with(text, "// NOECHO")) runState.screenEcho = false;
    return true;
  }
}

}  // namespace

void reset_reader() {
  std::vector<std::FILE*>& stack = readerState.includeStack;
  if (!stack.empty()) {
    // The bottom of the stack is the analysis file; everything above it and
    // the current source were opened by #include.  When the run state was
    // reset first, its source (the innermost include) is already closed.
    bool sourceOpen = runState.source != nullptr;
    if (sourceOpen) std::fclose(runState.source);
    for (std::size_t i = 1; i < stack.size(); ++i) std::fclose(stack[i]);
    if (sourceOpen) {
      runState.source = stack[0];
    } else {
      std::fclose(stack[0]);
    }
  }
  readerState = ReaderState{};
}

int next_char(SourceLine** line) {
  if (readerState.haveSaved) {
    readerState.haveSaved = false;
    if (line != nullptr) *line = readerState.savedLine;
    return readerState.savedChar;
  }
  if (readerState.lineFinished) {
    std::string text;
    if (!read_program_line(text)) {
      if (line != nullptr) *line = readerState.current;
      return CH_END_OF_FILE;
    }
    auto record = std::make_unique<SourceLine>();
    record->number = ++readerState.lineNumber;
    record->text = std::move(text);
    readerState.current = record.get();
    readerState.lines.push_back(std::move(record));
    readerState.position = 0;
    readerState.lineFinished = false;
    echo_line(readerState.current->number, readerState.current->text);
  }
  if (line != nullptr) *line = readerState.current;
  const std::string& text = readerState.current->text;
  if (readerState.position >= text.size()) {
    readerState.lineFinished = true;
    return CH_END_OF_LINE;
  }
  char c = text[readerState.position++];
  // Tested on raw characters, so "//" inside a string literal ends the line too.
  if (c == '/' && readerState.position < text.size() && text[readerState.position] == '/') {
    readerState.lineFinished = true;
    return CH_END_OF_LINE;
  }
  return static_cast<unsigned char>(c);
}

void unread_char(int ch, SourceLine* line) {
  readerState.haveSaved = true;
  readerState.savedChar = ch;
  readerState.savedLine = line;
}

SourceLine* current_line() { return readerState.current; }

std::int32_t line_number(const SourceLine* line) { return line != nullptr ? line->number : NO_LINE; }

void begin_include(std::FILE* file, const std::string& name) {
  readerState.includeStack.push_back(runState.source);
  readerState.includePlaces.push_back(readerState.place);
  runState.source = file;
  readerState.place = SourcePlace{name, 0, false};
}

void end_include() {
  std::fclose(runState.source);
  runState.source = readerState.includeStack.back();
  readerState.includeStack.pop_back();
  readerState.place = readerState.includePlaces.back();
  readerState.includePlaces.pop_back();
}

bool read_raw_line(std::FILE* file, std::string& text) {
  text.clear();
  int c = std::getc(file);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    text += static_cast<char>(c);
    c = std::getc(file);
  }
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return true;
}
