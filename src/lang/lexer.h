// lexer.h - tokens of the modelling language.
//
// Turns the characters of the line reader into tokens, skips /* */
// comments, recognises the 58 keywords and processes #include.  Callers may
// push any number of tokens back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SourceLine;

enum TokenKind : std::uint8_t {
  TK_IDENTIFIER = 1,
  TK_NUMBER = 2,
  TK_STRING = 4,
  TK_SEMICOLON = 6,
  TK_END_OF_FILE = 7,
  TK_PLUS = 8,
  TK_MINUS = 9,
  TK_SLASH = 10,
  TK_POWER = 11,  // ^ or **
  TK_PERCENT = 12,
  TK_LPAREN = 13,
  TK_RPAREN = 14,
  TK_LBRACE = 15,
  TK_RBRACE = 16,
  TK_STAR = 17,
  TK_AND = 18,
  TK_OR = 19,
  TK_NOT_EQUAL = 20,
  TK_NOT = 21,
  TK_GREATER_EQUAL = 22,
  TK_GREATER = 23,
  TK_LESS_EQUAL = 24,
  TK_LESS = 25,
  TK_EQUAL_EQUAL = 26,
  TK_ASSIGN = 27,
  TK_COMMA = 28,
  TK_PLUS_ASSIGN = 29,
  TK_STAR_ASSIGN = 30,
  TK_SLASH_ASSIGN = 31,
  TK_MINUS_ASSIGN = 32,
  TK_KEYWORD = 33,
  TK_INCREMENT = 34,
  TK_DECREMENT = 35,
  TK_LBRACKET = 36,
  TK_RBRACKET = 37,
  TK_QUESTION = 38,
  TK_COLON = 39,
};

// Keyword codes; several words share a code.
enum Keyword : std::uint8_t {
  KW_CONSTANT = 1,
  KW_BREAK = 2,
  KW_DOUBLE = 3,
  KW_ELSE = 4,
  KW_OUTPUT = 5,
  KW_POUTPUT = 6,
  KW_FOR = 7,
  KW_IF = 8,
  KW_TO = 9,
  KW_PARAMETERS = 10,
  KW_COVARIANCE = 11,
  KW_STOP = 12,
  KW_TOLERANCE = 13,
  KW_VARIABLES = 14,
  KW_WHILE = 15,
  KW_CONTINUE = 16,
  KW_DO = 17,
  KW_TITLE = 18,
  KW_PLOT = 19,
  KW_RPLOT = 20,
  KW_NPLOT = 21,
  KW_DATA = 22,
  KW_FUNCTION = 23,
  KW_GRID = 24,
  KW_ITERATIONS = 26,
  KW_PRESOLUTION = 27,
  KW_PRINT = 28,
  KW_NOPAUSE = 29,
  KW_DOMAIN = 30,
  KW_NOTITLE = 31,
  KW_CONSTRAIN = 32,
  KW_SWEEP = 34,
  KW_ANGLETYPE = 35,
  KW_WIDTH = 36,
  KW_NOECHO = 37,
  KW_CONFIDENCE = 38,
  KW_VALUES = 39,
  KW_NOGRID = 40,
  KW_XLABEL = 41,
  KW_YLABEL = 42,
  KW_NOXLABEL = 43,
  KW_NOYLABEL = 44,
  KW_XVAR = 45,
  KW_YVAR = 46,
  KW_SPLOT = 47,
  KW_CORRELATE = 48,
  KW_XVAR2 = 49,
  KW_YVAR2 = 50,
  KW_CONNECT = 51,
  KW_CONNECT2 = 52,
  KW_NOMARK = 53,
  KW_NOMARK2 = 54,
  KW_DATASKIP = 55,
  KW_DERIVATIVES = 56,
  KW_RESULTS = 57,
};

constexpr std::size_t MAX_NAME_LENGTH = 30;    // characters of an identifier that count
constexpr std::size_t MAX_STRING_LENGTH = 99;  // characters of a string literal

struct Token {
  TokenKind kind = TK_END_OF_FILE;
  std::uint8_t keyword = 0;          // keyword code, for TK_KEYWORD only
  double value = 0;                  // number value, for TK_NUMBER only
  SourceLine* line = nullptr;        // the line on which the token begins
  std::string text;                  // identifier name or string contents
  std::string spelling;              // keyword, number or operator as written, for messages
};

using TokenPtr = std::unique_ptr<Token>;

struct LexerState {
  std::vector<TokenPtr> pushedBack;  // tokens given back, the last one is read first
};

extern LexerState lexerState;

void reset_lexer();
TokenPtr next_token();
void push_back_token(TokenPtr token);
inline void free_token(TokenPtr& token) { token.reset(); }
// Keyword code of a word (case ignored), 0 when it is not a keyword.
int keyword_code(const std::string& word);
// Every keyword, in lower case, in the order of the keyword table.
const std::vector<std::string>& keyword_words();
// Printable text of a token for messages ("Invalid item in plot option list: %s").
std::string token_text(const Token& token);
// A compile error at the line on which the token begins; no line when there
// is no token.
void token_error(const Token* token, const std::string& text);
