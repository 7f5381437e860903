// case_names.cpp - readable names for the cases of parameterised tests.
#include "support/case_names.h"

#include <vector>

namespace {

// Turns the text of a test case into a name built from words: case_name walks the characters once,
// gathers letters and digits into the current word, takes a whole word from operator_word for an
// operator or bracket, and joins the words with single underscores. Any other character, such as a
// space or semicolon, only ends the current word. Different texts can give the same name, because
// separators and whatever lies past the length limit are lost.
const char* operator_word(char c) {
  switch (c) {
    case '+': return "plus";
    case '-': return "minus";
    case '*': return "times";
    case '/': return "over";
    case '%': return "mod";
    case '^': return "pow";
    case '=': return "eq";
    case '<': return "lt";
    case '>': return "gt";
    case '!': return "not";
    case '?': return "if";
    case ':': return "else";
    case ',': return "comma";
    case '&': return "and";
    case '|': return "or";
    case '$': return "dollar";
    case '.': return "point";
    case '(': return "lparen";
    case ')': return "rparen";
    case '[': return "lbracket";
    case ']': return "rbracket";
    case '{': return "lbrace";
    case '}': return "rbrace";
    case '"': return "quote";
    default: return nullptr;
  }
}

bool is_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string case_name(const std::string& text) {
  constexpr std::size_t longest = 80;
  // The last entry is the word being built, so there must be one from the start for back().
  std::vector<std::string> words(1);
  for (char c : text) {
    if (is_name_character(c)) {
      words.back() += c;
      continue;
    }
    if (!words.back().empty()) words.emplace_back();
    if (const char* word = operator_word(c)) {
      words.back() = word;
      words.emplace_back();
    }
  }
  std::string name;
  for (const std::string& word : words) {
    if (word.empty()) continue;
    if (!name.empty()) name += '_';
    name += word;
  }
  // The cut can fall just after a joining underscore, which the loop below then removes.
  if (name.size() > longest) name.resize(longest);
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "empty" : name;
}
