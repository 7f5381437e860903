// lexer.cpp - tokens of the modelling language: identifiers and keywords,
// numbers with base-60 fields, strings with escapes, operators, /* */
// comments and #include files.
#include "lang/lexer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lang/source_reader.h"
#include "platform/number_format.h"
#include "base/file_identity.h"
#include "base/file_names.h"
#include "base/messages.h"
#include "base/run_state.h"

// Turns characters into tokens for the parser. next_token first serves the tokens that were pushed
// back, then calls lex_token, and deals itself with #include and the end of an included file, so
// its callers see one continuous stream. lex_token decides by the first character and often reads
// one character too many, which goes back to the reader together with its line. Most errors are
// reported and reading goes on, while an unclosed comment or too deep a nesting of includes ends
// the run. The pushed-back tokens are kept in this state, and the open files in the state of the
// reader.
LexerState lexerState;

namespace {

// Several words may share one code, as parameter and parameters do. Code 0 must stay unused,
// because keyword_code returns it for a word that is no keyword.
struct KeywordEntry {
  const char* word;
  std::uint8_t code;
};

// Words are matched without regard to case. Order matters where words share a code: token_text
// takes the first match, so a handmade KW_VARIABLES token is written as var.
constexpr KeywordEntry KEYWORDS[] = {
    {"constant", KW_CONSTANT},       {"break", KW_BREAK},
    {"double", KW_DOUBLE},           {"else", KW_ELSE},
    {"output", KW_OUTPUT},           {"poutput", KW_POUTPUT},
    {"for", KW_FOR},                 {"if", KW_IF},
    {"to", KW_TO},                   {"parameter", KW_PARAMETERS},
    {"parameters", KW_PARAMETERS},   {"covariance", KW_COVARIANCE},
    {"stop", KW_STOP},               {"tolerance", KW_TOLERANCE},
    {"var", KW_VARIABLES},           {"variable", KW_VARIABLES},
    {"variables", KW_VARIABLES},     {"while", KW_WHILE},
    {"continue", KW_CONTINUE},       {"do", KW_DO},
    {"title", KW_TITLE},             {"plot", KW_PLOT},
    {"rplot", KW_RPLOT},             {"nplot", KW_NPLOT},
    {"data", KW_DATA},               {"function", KW_FUNCTION},
    {"model", KW_FUNCTION},          {"grid", KW_GRID},
    {"iteration", KW_ITERATIONS},    {"iterations", KW_ITERATIONS},
    {"presolution", KW_PRESOLUTION}, {"print", KW_PRINT},
    {"nopause", KW_NOPAUSE},         {"domain", KW_DOMAIN},
    {"notitle", KW_NOTITLE},         {"constrain", KW_CONSTRAIN},
    {"sweep", KW_SWEEP},             {"angletype", KW_ANGLETYPE},
    {"width", KW_WIDTH},             {"noecho", KW_NOECHO},
    {"confidence", KW_CONFIDENCE},   {"values", KW_VALUES},
    {"nogrid", KW_NOGRID},           {"xlabel", KW_XLABEL},
    {"ylabel", KW_YLABEL},           {"noxlabel", KW_NOXLABEL},
    {"noylabel", KW_NOYLABEL},       {"xvar", KW_XVAR},
    {"yvar", KW_YVAR},               {"splot", KW_SPLOT},
    {"correlate", KW_CORRELATE},     {"xvar2", KW_XVAR2},
    {"yvar2", KW_YVAR2},             {"connect", KW_CONNECT},
    {"connect2", KW_CONNECT2},       {"nomark", KW_NOMARK},
    {"nomark2", KW_NOMARK2},         {"dataskip", KW_DATASKIP},
    {"derivative", KW_DERIVATIVES},  {"derivatives", KW_DERIVATIVES},
    {"results", KW_RESULTS},
};
// Adding or dropping a word stops the build until this number is changed with it.
static_assert(sizeof(KEYWORDS) / sizeof(KEYWORDS[0]) == 61);

// Character classes in plain ASCII: bytes from 128 up are never letters,
// whatever the locale says.
bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
// The # counts as a letter, which lets #include come out of lex_token as an ordinary identifier
// for next_token to recognize.
bool is_name_start(int c) { return is_letter(c) || c == '#' || c == '$' || c == '_'; }
bool is_name_char(int c) { return is_name_start(c) || is_digit(c); }
// Returns -1 for a character that is no hex digit, so callers test for >= 0 before they use the
// value.
int hex_value(int c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Both ends must be reached together. For var against variable the loop runs through all of var,
// and the last test then finds an i instead of the end, so the words differ.
bool same_ignoring_case(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0' || lower(a[i]) != lower(b[i])) return false;
  }
  return b[i] == '\0';
}

// One character with the line it came from, so it can be put back exactly.
struct Reading {
  int ch = CH_END_OF_FILE;
  SourceLine* line = nullptr;
};

Reading read_character() {
  Reading r;
  r.ch = next_char(&r.line);
  return r;
}

// An end of line can be put back in the same way as a letter.
void put_back(const Reading& r) { unread_char(r.ch, r.line); }

TokenPtr make_token(TokenKind kind, SourceLine* line) {
  auto token = std::make_unique<Token>();
  token->kind = kind;
  token->line = line;
  return token;
}

void skip_comment(SourceLine* start) {
  Reading r = read_character();
  for (;;) {
    if (r.ch == CH_END_OF_FILE) {
      plain_error(format_text("Hit end of file while processing comment that started on line %d\n",
                              start != nullptr ? start->number : 0));
      end_run(1);
    }
    if (r.ch == '*') {
      r = read_character();
      if (r.ch == '/') return;
      // Goes round without reading, because the character after the star may itself be the star
      // that closes the comment.
      continue;  // "**/" ends the comment too
    }
    r = read_character();
  }
}

// An empty field, as between the colons of 1::30, counts as 0.
double decimal_value(const std::string& digits) {
  return digits.empty() ? 0.0 : std::strtod(digits.c_str(), nullptr);
}

// Reads a number from its first character.  The fields between ':' are
// base-60 digits of one value; a decimal point scales only the field it
// stands in, so 1:30.5 is 90.5.  Decimal text goes through strtod so that
// constants such as 0.1 are the nearest double.
void lex_number(Reading r, Token& token) {
  std::string field;  // the current field's digits, with its point
  double total = 0;   // the fields before the current one, in its unit
  bool hasColon = false;
  bool pointSeen = false;
  while (is_digit(r.ch) || r.ch == '.' || r.ch == ':') {
    token.spelling += static_cast<char>(r.ch);
    if (r.ch == '.') {
      if (pointSeen) {
        // The characters after the second point begin new tokens.
        plain_error("Invalid number");
        token.value = 0;
        return;
      }
      // Not cleared at a colon, so a number has one point at most, in whichever field: 1.5:30 is
      // 1.5 * 60 + 30 = 120.
      pointSeen = true;
      field += '.';
    } else if (r.ch == ':') {
      // Moves the sum so far up by one base-60 place. For 1:02:03.5 the total goes to 60, then to
      // (60 + 2) * 60 = 3720, and the last field makes it 3723.5.
      total = (total + decimal_value(field)) * 60;
      field.clear();
      hasColon = true;
    } else {
      field += static_cast<char>(r.ch);
    }
    r = read_character();
  }
  long exponent = 0;
  // D is accepted like E. The letter is taken even if no digits follow; the exponent then stays 0
  // and the value does not change.
  if (r.ch == 'E' || r.ch == 'e' || r.ch == 'D' || r.ch == 'd') {
    token.spelling += static_cast<char>(r.ch);
    r = read_character();
    bool negative = false;
    if (r.ch == '+' || r.ch == '-') {
      negative = r.ch == '-';
      token.spelling += static_cast<char>(r.ch);
      r = read_character();
    }
    while (is_digit(r.ch)) {
      token.spelling += static_cast<char>(r.ch);
      // Far beyond any double's range; saturating keeps the count from overflowing.
      if (exponent < 100000000) exponent = exponent * 10 + (r.ch - '0');
      r = read_character();
    }
    if (negative) exponent = -exponent;
  }
  // The character that ended the number belongs to the next token.
  put_back(r);

  double value;
  if (!hasColon) {
    std::string text = field.empty() ? "0" : field;
    // The exponent is written again with an e, since strtod does not know the letter d: 1.5d3 is
    // converted as 1.5e3. One conversion of the whole text rounds only once.
    if (exponent != 0) {
      text += 'e';
      text += std::to_string(exponent);
    }
    value = std::strtod(text.c_str(), nullptr);
  } else {
    value = total + decimal_value(field);
    // The exponent scales the whole value, so 1:30e2 is 90 * 100 = 9000. Zero is left out because
    // 0 times an infinite power would be NaN.
    if (value != 0 && exponent > 0) value *= std::pow(10.0, static_cast<double>(exponent));
    // Dividing by a positive power is more exact than multiplying by a negative one, since 0.1 and
    // its powers have no exact double.
    if (value != 0 && exponent < 0) value /= std::pow(10.0, static_cast<double>(-exponent));
  }
  // Catches overflow, as in 1e999, so that no infinity gets into a token.
  if (!std::isfinite(value)) {
    plain_error("Invalid number");
    value = 0;
  }
  token.value = value;
}

std::string replace_escapes(const std::string& raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      out += raw[i];
      continue;
    }
    char e = raw[++i];
    switch (e) {
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'x': {
        int code = 0;
        int digits = 0;
        // Takes up to three hex digits as long as they last: \x41 gives 4 * 16 + 1 = 65, the
        // letter A.
        while (digits < 3 && i + 1 < raw.size() && hex_value(static_cast<unsigned char>(raw[i + 1])) >= 0) {
          code = code * 16 + hex_value(static_cast<unsigned char>(raw[++i]));
          ++digits;
        }
        // Without a hex digit it is a backslash before an ordinary 'x'; three
        // digits can exceed a byte, of which the low eight bits are kept.
        out += digits == 0 ? 'x' : static_cast<char>(code & 0xFF);
        break;
      }
      default: out += e; break;  // \" \' \\ and any other character stand for themselves
    }
  }
  return out;
}

// Starts after the opening quote. Escapes stay unreplaced while the characters are collected,
// except that a backslash before a quote gives way to the quote and the string goes on.
void lex_string(Token& token) {
  std::string collected;
  for (;;) {
    Reading r = read_character();
    if (r.ch == CH_END_OF_LINE || r.ch == CH_END_OF_FILE) {
      compile_error(line_number(current_line()), "Missing quote at end of string");
      // The end of file must be seen again by the next read, which makes the end token from it. An
      // end of line can be dropped, being mere space between tokens.
      if (r.ch == CH_END_OF_FILE) put_back(r);
      break;
    }
    if (r.ch == '"') {
      if (!collected.empty() && collected.back() == '\\') {
        collected.back() = '"';
        continue;
      }
      break;
    }
    collected += static_cast<char>(r.ch);
  }
  // The length is measured before the escapes are replaced, so \x41 counts as four characters.
  if (collected.size() > MAX_STRING_LENGTH) {
    token_error(&token, "String is too long");
    collected.resize(MAX_STRING_LENGTH);
  }
  token.text = replace_escapes(collected);
}

// An operator of one character, or two when `second` follows it.
TokenPtr operator_token(const Reading& first, char second, TokenKind single, TokenKind pair) {
  Reading r = read_character();
  std::string written(1, static_cast<char>(first.ch));
  if (r.ch == second) {
    TokenPtr token = make_token(pair, first.line);
    token->spelling = written + second;
    return token;
  }
  // The second character was no part of the operator and starts the next token.
  put_back(r);
  TokenPtr token = make_token(single, first.line);
  token->spelling = written;
  return token;
}

TokenPtr single_token(const Reading& r, TokenKind kind) {
  TokenPtr token = make_token(kind, r.line);
  token->spelling = std::string(1, static_cast<char>(r.ch));
  return token;
}

// Takes the characters that need no look at what follows. TK_END_OF_FILE can serve as the answer
// for no match, because lex_token has handled the real end of file before it asks.
TokenKind single_character_kind(int c) {
  switch (c) {
    case ';': return TK_SEMICOLON;
    case '%': return TK_PERCENT;
    case '(': return TK_LPAREN;
    case ')': return TK_RPAREN;
    case ',': return TK_COMMA;
    case ':': return TK_COLON;
    case '?': return TK_QUESTION;
    case '[': return TK_LBRACKET;
    case ']': return TK_RBRACKET;
    case '^': return TK_POWER;
    case '{': return TK_LBRACE;
    case '}': return TK_RBRACE;
    default: return TK_END_OF_FILE;  // not a token by itself
  }
}

// One token from the characters of the reader, without the push-back stack
// and without #include.
TokenPtr lex_token() {
  // Goes round again after a comment and after an invalid character, so neither produces a token.
  for (;;) {
    Reading r = read_character();
    while (r.ch == ' ' || r.ch == '\t' || r.ch == CH_END_OF_LINE) r = read_character();
    int c = r.ch;
    if (c == CH_END_OF_FILE) return make_token(TK_END_OF_FILE, r.line);

    if (c == '/') {
      Reading after = read_character();
      if (after.ch == '*') {
        skip_comment(r.line);
        continue;
      }
      if (after.ch == '=') {
        TokenPtr token = make_token(TK_SLASH_ASSIGN, r.line);
        token->spelling = "/=";
        return token;
      }
      put_back(after);
      return single_token(r, TK_SLASH);
    }

    if (is_name_start(c)) {
      // Kept apart because r moves on while the name is read, and the token should carry the line
      // of its first character.
      SourceLine* start = r.line;
      std::string name;
      while (is_name_char(r.ch)) {
        // Characters beyond the limit are read but dropped. An overlong name stays one token, and
        // two names that agree up to the limit become the same name.
        if (name.size() < MAX_NAME_LENGTH) name += static_cast<char>(r.ch);
        r = read_character();
      }
      put_back(r);
      TokenPtr token;
      // The case of the letters does not matter for a keyword, while an identifier keeps its text
      // as it was written.
      if (int code = keyword_code(name); code != 0) {
        token = make_token(TK_KEYWORD, start);
        token->keyword = static_cast<std::uint8_t>(code);
        token->spelling = name;
      } else {
        token = make_token(TK_IDENTIFIER, start);
        token->text = name;
      }
      return token;
    }

    if (c == '.') {
      Reading after = read_character();
      // Put back before the number is read, since lex_number starts from the point and fetches the
      // digits itself. A point without a digit after it ends up as an invalid character below.
      put_back(after);
      if (is_digit(after.ch)) {
        TokenPtr token = make_token(TK_NUMBER, r.line);
        lex_number(r, *token);
        return token;
      }
    } else if (is_digit(c)) {
      TokenPtr token = make_token(TK_NUMBER, r.line);
      lex_number(r, *token);
      return token;
    }

    switch (c) {
      case '"': {
        TokenPtr token = make_token(TK_STRING, r.line);
        lex_string(*token);
        return token;
      }
      // The longer operator wins, so a+++b is read as a, ++, + and b.
      case '+': {
        Reading after = read_character();
        if (after.ch == '+' || after.ch == '=') {
          TokenPtr token = make_token(after.ch == '+' ? TK_INCREMENT : TK_PLUS_ASSIGN, r.line);
          token->spelling = std::string("+") + static_cast<char>(after.ch);
          return token;
        }
        put_back(after);
        return single_token(r, TK_PLUS);
      }
      case '-': {
        Reading after = read_character();
        if (after.ch == '-' || after.ch == '=') {
          TokenPtr token = make_token(after.ch == '-' ? TK_DECREMENT : TK_MINUS_ASSIGN, r.line);
          token->spelling = std::string("-") + static_cast<char>(after.ch);
          return token;
        }
        put_back(after);
        return single_token(r, TK_MINUS);
      }
      case '*': {
        Reading after = read_character();
        // ** and ^ give the same token kind and differ only in their spelling.
        if (after.ch == '*' || after.ch == '=') {
          TokenPtr token = make_token(after.ch == '*' ? TK_POWER : TK_STAR_ASSIGN, r.line);
          token->spelling = std::string("*") + static_cast<char>(after.ch);
          return token;
        }
        put_back(after);
        return single_token(r, TK_STAR);
      }
      case '=': return operator_token(r, '=', TK_ASSIGN, TK_EQUAL_EQUAL);
      case '!': return operator_token(r, '=', TK_NOT, TK_NOT_EQUAL);
      case '<': return operator_token(r, '=', TK_LESS, TK_LESS_EQUAL);
      case '>': return operator_token(r, '=', TK_GREATER, TK_GREATER_EQUAL);
      case '&':
      case '|': {
        // A lone '&' or '|' is taken for the doubled operator after the report.
        Reading after = read_character();
        if (after.ch != c) {
          plain_error(format_text("Invalid operator: %c", c));
          put_back(after);
        }
        TokenPtr token = make_token(c == '&' ? TK_AND : TK_OR, r.line);
        token->spelling = std::string(2, static_cast<char>(c));
        return token;
      }
      case '`': {
        TokenPtr token = make_token(TK_STRING, r.line);
        token->text.assign(1, '`');
        // The token is still returned after the report, so the caller gets a string in this place.
        token_error(token.get(), "Invalid character \"`\" in string. Missing quotes?");
        return token;
      }
      default: break;
    }
    if (TokenKind kind = single_character_kind(c); kind != TK_END_OF_FILE) return single_token(r, kind);

    plain_error(format_text("Invalid character in program: %c (0x%02X)", c, c));
  }
}

void open_include(const Token& keyword) {
  // This limit also stops a file that includes itself, which would otherwise open without end.
  if (readerState.includeStack.size() >= static_cast<std::size_t>(MAX_INCLUDE_DEPTH)) {
    plain_error("Include files are nested too deeply");
    end_run(1);
  }
  // Read with lex_token and not next_token, so that neither a pushed-back token nor another
  // #include can take the place of the name.
  TokenPtr name = lex_token();
  if (name->kind != TK_STRING) {
    plain_error("Include file name must be in quotes after '#include'");
    // The token found instead of the name is dropped, and reading goes on after it in the same
    // file.
    return;
  }
  std::string path = with_default_extension(name->text, "qvf");
  std::string found = input_file_path(path, runState.analysisPath);
  std::FILE* file = open_input_file(found);
  if (file == nullptr) {
    // Counted like the other include errors; the line says which #include it was.
    plain_error(format_text("Unable to open include file: %s\n--> Error occurred on line %d", path.c_str(),
                            line_number(keyword.line)));
    note_exit_status(STATUS_INPUT);
    return;
  }
  note_run_file(found, "include file");
  // The open file is handed to the reader here; next_token calls end_include when its characters
  // run out.
  begin_include(file, found);
}

}  // namespace

// Drops pushed-back tokens but leaves the reader's stack of include files alone.
void reset_lexer() { lexerState = LexerState{}; }

TokenPtr next_token() {
  // The last token pushed comes out first, so several tokens must be pushed back in reverse order.
  // They skip the #include and end-of-file handling below, having passed it when they were first
  // read.
  if (!lexerState.pushedBack.empty()) {
    TokenPtr token = std::move(lexerState.pushedBack.back());
    lexerState.pushedBack.pop_back();
    return token;
  }
  for (;;) {
    TokenPtr token = lex_token();
    // Only the end of the outermost file is returned as a token.
    if (token->kind == TK_END_OF_FILE && !readerState.includeStack.empty()) {
      // Reading goes on with the line after the #include in the including file.
      end_include();
      continue;
    }
    // Works wherever a token may stand, even in the middle of a statement: the next token is then
    // the first one of the included file.
    if (token->kind == TK_IDENTIFIER && same_ignoring_case(token->text, "#include")) {
      open_include(*token);
      continue;
    }
    return token;
  }
}

void push_back_token(TokenPtr token) {
  // A null token is ignored, so a caller may hand back what it has without a test.
  if (token != nullptr) lexerState.pushedBack.push_back(std::move(token));
}

int keyword_code(const std::string& word) {
  for (const KeywordEntry& entry : KEYWORDS) {
    if (same_ignoring_case(word, entry.word)) return entry.code;
  }
  return 0;
}

const std::vector<std::string>& keyword_words() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const std::vector<std::string> words = [] {
    std::vector<std::string> list;
    for (const KeywordEntry& entry : KEYWORDS) list.emplace_back(entry.word);
    return list;
  }();
  return words;
}

// Prefers the text as it was read, so messages show 1:30 and not 90. A string comes without its
// quotes and with its escapes replaced.
std::string token_text(const Token& token) {
  switch (token.kind) {
    case TK_IDENTIFIER:
    case TK_STRING: return token.text;
    case TK_END_OF_FILE: return "end of file";
    default: break;
  }
  if (!token.spelling.empty()) return token.spelling;
  // Tokens made by hand rather than read carry no spelling.
  switch (token.kind) {
    case TK_NUMBER: return format_text("%lG", token.value);
    case TK_KEYWORD:
      for (const KeywordEntry& entry : KEYWORDS) {
        if (entry.code == token.keyword) return entry.word;
      }
      return "";
    case TK_SEMICOLON: return ";";
    case TK_PLUS: return "+";
    case TK_MINUS: return "-";
    case TK_SLASH: return "/";
    case TK_POWER: return "^";
    case TK_PERCENT: return "%";
    case TK_LPAREN: return "(";
    case TK_RPAREN: return ")";
    case TK_LBRACE: return "{";
    case TK_RBRACE: return "}";
    case TK_STAR: return "*";
    case TK_AND: return "&&";
    case TK_OR: return "||";
    case TK_NOT_EQUAL: return "!=";
    case TK_NOT: return "!";
    case TK_GREATER_EQUAL: return ">=";
    case TK_GREATER: return ">";
    case TK_LESS_EQUAL: return "<=";
    case TK_LESS: return "<";
    case TK_EQUAL_EQUAL: return "==";
    case TK_ASSIGN: return "=";
    case TK_COMMA: return ",";
    case TK_PLUS_ASSIGN: return "+=";
    case TK_STAR_ASSIGN: return "*=";
    case TK_SLASH_ASSIGN: return "/=";
    case TK_MINUS_ASSIGN: return "-=";
    case TK_INCREMENT: return "++";
    case TK_DECREMENT: return "--";
    case TK_LBRACKET: return "[";
    case TK_RBRACKET: return "]";
    case TK_QUESTION: return "?";
    case TK_COLON: return ":";
    default: return "";
  }
}

// Unlike node_error this does not set the parser's error flag, so the expression being parsed goes
// on. A null token is reported without a line.
void token_error(const Token* token, const std::string& text) {
  compile_error(token != nullptr ? line_number(token->line) : NO_LINE, text);
}
