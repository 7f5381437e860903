// lexer_test.cpp - the line reader and the lexer on small source files:
// tokens, line numbers, echo and messages.
#include "lang/lexer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lang/source_reader.h"
#include "platform/console.h"
#include "base/run_state.h"

#include "support/analysis_runner.h"

namespace fs = std::filesystem;

namespace {

// Everything here is held by value, the line as its number only, so the tests can still compare
// tokens after finish() has reset the lexer and the reader.
struct SeenToken {
  TokenKind kind;
  int keyword;
  double value;
  std::string text;
  int line;  // 0 when the token has no line
};

// Filled in two steps: lex() sets tokens and exitCode, finish() adds the rest from runState, the
// include stack, the captured screen and main.lst.
struct LexRun {
  std::vector<SeenToken> tokens;  // up to and including the end-of-file token
  std::string screen;
  std::string listing;
  int exitCode = -1;  // the code of a fatal end, -1 when the file was read to its end
  long long errorCount = 0;
  long long compileErrorCount = 0;
  bool screenEcho = true;
  std::size_t openIncludes = 0;  // include files still open when lexing stopped
};

// Operators as the rules spell them; "**" is the same token as "^".
std::string operator_symbol(TokenKind kind) {
  static const std::map<TokenKind, std::string> symbols = {
      {TK_SEMICOLON, ";"}, {TK_PLUS, "+"},        {TK_MINUS, "-"},      {TK_SLASH, "/"},
      {TK_POWER, "^"},     {TK_PERCENT, "%"},     {TK_LPAREN, "("},     {TK_RPAREN, ")"},
      {TK_LBRACE, "{"},    {TK_RBRACE, "}"},      {TK_STAR, "*"},       {TK_AND, "&&"},
      {TK_OR, "||"},       {TK_NOT_EQUAL, "!="},  {TK_NOT, "!"},        {TK_GREATER_EQUAL, ">="},
      {TK_GREATER, ">"},   {TK_LESS_EQUAL, "<="}, {TK_LESS, "<"},       {TK_EQUAL_EQUAL, "=="},
      {TK_ASSIGN, "="},    {TK_COMMA, ","},       {TK_PLUS_ASSIGN, "+="}, {TK_STAR_ASSIGN, "*="},
      {TK_SLASH_ASSIGN, "/="}, {TK_MINUS_ASSIGN, "-="}, {TK_INCREMENT, "++"}, {TK_DECREMENT, "--"},
      {TK_LBRACKET, "["},  {TK_RBRACKET, "]"},    {TK_QUESTION, "?"},   {TK_COLON, ":"},
  };
  // A kind that is not in the table comes out as "?kind" and its number, so a failed comparison
  // still tells which token turned up.
  auto found = symbols.find(kind);
  return found == symbols.end() ? "?kind" + std::to_string(kind) : found->second;
}

// A token as one short text: a name as itself, "kw15" for keyword 15,
// "#90" for a number, a string in quotes, "EOF", an operator as its symbol.
std::string shown(const SeenToken& t) {
  switch (t.kind) {
    case TK_IDENTIFIER: return t.text;
    case TK_KEYWORD: return "kw" + std::to_string(t.keyword);
    case TK_NUMBER: {
      // A stream prints a double with up to six significant digits and no trailing zeros, so 90
      // gives "#90" and 0.5 gives "#0.5"; std::to_string would give "90.000000".
      std::ostringstream out;
      out << '#' << t.value;
      return out.str();
    }
    case TK_STRING: return "\"" + t.text + "\"";
    case TK_END_OF_FILE: return "EOF";
    default: return operator_symbol(t.kind);
  }
}

// Expected lists end in "EOF" because that token is kept too. After a fatal end it is absent, and
// the list stops at the last token read.
std::vector<std::string> shown(const LexRun& run) {
  std::vector<std::string> out;
  for (const SeenToken& t : run.tokens) out.push_back(shown(t));
  return out;
}

// "name@line" for every token.
std::vector<std::string> shown_with_lines(const LexRun& run) {
  // A token without a line shows as "@0", as the end-of-file token of an empty source does.
  std::vector<std::string> out;
  for (const SeenToken& t : run.tokens) out.push_back(shown(t) + "@" + std::to_string(t.line));
  return out;
}

void write_file(const fs::path& path, const std::string& contents) {
  // A bare name such as "main.qvf" has an empty parent path and needs no directory; "sub/a.qvf"
  // needs "sub" to exist before the stream can create the file.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  // Binary mode keeps "\r\n", lone "\r" and high bytes exactly as the test spells them. The stream
  // closes on return, so the contents are complete before the reader opens the file.
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

// The lexer, the reader and runState are global, so a source would otherwise start with the
// pushed-back tokens, counters or echo setting of the one before. SetUp, TearDown and finish() all
// go through here.
void reset_all() {
  set_screen_capture(nullptr);
  reset_lexer();
  reset_reader();  // before the run state: it hands the analysis file back first
  reset_run_state();
}

// Every test works in a fresh directory of its own, since include files are
// found relative to the current directory.
class LexerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_all();
    // Must be saved before the change of directory below, since TearDown returns to it.
    home = fs::current_path();
    // The test name makes a leftover directory easy to place, and the random number keeps test
    // processes running at the same time from sharing one.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("qarto_lexer_" + std::string(info->name()) + "_" + std::to_string(std::random_device{}()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    // Also covers tests that end without finish(), whether by design or through a failed ASSERT.
    // The current directory is left before it is removed, since some platforms refuse to delete
    // the directory a process is in.
    reset_all();
    fs::current_path(home);
    fs::remove_all(dir);
  }

  // Opens `source` as the analysis file and the listing beside it; the
  // screen is captured until the run is read back.
  void open(const std::string& source) {
    // The same two file names serve every call, so a test that opens several sources calls
    // finish() between them.
    write_file("main.qvf", source);
    runState.source = std::fopen("main.qvf", "r");
    runState.listing = std::fopen("main.lst", "w");
    // The string is a member reused by each source of a test; without the clear, a case would see
    // the echo of the one before.
    screen.clear();
    set_screen_capture(&screen);
  }

  // The order matters: counters, echo flag and include depth are copied before reset_all() wipes
  // them, while main.lst is read after it, since text still in the buffer of an open stream may be
  // missing from the file.
  LexRun finish(LexRun run) {
    run.errorCount = runState.errorCount;
    run.compileErrorCount = runState.compileErrorCount;
    run.screenEcho = runState.screenEcho;
    run.openIncludes = readerState.includeStack.size();
    reset_all();
    run.screen = screen;
    run.listing = read_file("main.lst");
    return run;
  }

  // Reads every token of `source` up to the end of file or a fatal end.
  LexRun lex(const std::string& source) {
    open(source);
    LexRun run;
    // A fatal end arrives as a RunEnd exception. The tokens gathered before it stay in the run, so
    // a test can check both them and the exit code.
    try {
      for (;;) {
        TokenPtr token = next_token();
        // The line pointer may be null, which is recorded as 0.
        run.tokens.push_back({token->kind, token->keyword, token->value, token->text,
                              token->line != nullptr ? token->line->number : 0});
        if (token->kind == TK_END_OF_FILE) break;
      }
    } catch (const RunEnd& end) {
      run.exitCode = end.exitCode;
    }
    return finish(std::move(run));
  }

  fs::path home;
  fs::path dir;
  // The console writes into this string through the pointer given to set_screen_capture(), so it
  // has to outlive the capture; reset_all() detaches it.
  std::string screen;
};

using Texts = std::vector<std::string>;

// ---------------------------------------------------------------- keywords

TEST(Keywords, EveryWordAndItsCode) {
  // Several spellings may share a code, as "function" and "model" do with 23, and 0 means the word
  // is no keyword. Both "wh" and "whiles" give 0, so neither a prefix nor a longer word counts.
  // "#include" gives 0 as well: it is not handled through the keyword codes.
  const std::pair<const char*, int> table[] = {
      {"constant", 1},    {"break", 2},       {"double", 3},       {"else", 4},
      {"output", 5},      {"poutput", 6},     {"for", 7},          {"if", 8},
      {"to", 9},          {"parameter", 10},  {"parameters", 10},  {"covariance", 11},
      {"stop", 12},       {"tolerance", 13},  {"var", 14},         {"variable", 14},
      {"variables", 14},  {"while", 15},      {"continue", 16},    {"do", 17},
      {"title", 18},      {"plot", 19},       {"rplot", 20},       {"nplot", 21},
      {"data", 22},       {"function", 23},   {"model", 23},       {"grid", 24},
      {"iteration", 26},  {"iterations", 26}, {"presolution", 27}, {"print", 28},
      {"nopause", 29},    {"domain", 30},     {"notitle", 31},     {"constrain", 32},
      {"sweep", 34},      {"angletype", 35},  {"width", 36},       {"noecho", 37},
      {"confidence", 38}, {"values", 39},     {"nogrid", 40},      {"xlabel", 41},
      {"ylabel", 42},     {"noxlabel", 43},   {"noylabel", 44},    {"xvar", 45},
      {"yvar", 46},       {"splot", 47},      {"correlate", 48},   {"xvar2", 49},
      {"yvar2", 50},      {"connect", 51},    {"connect2", 52},    {"nomark", 53},
      {"nomark2", 54},    {"dataskip", 55},   {"derivative", 56},  {"derivatives", 56},
      // case is ignored
      {"WHILE", 15},      {"While", 15},      {"Model", 23},       {"FUNCTION", 23},
      {"DataSkip", 55},
      // not keywords
      {"whiles", 0},      {"wh", 0},          {"xvar3", 0},        {"#include", 0},
      {"", 0},            {"srand", 0},
  };
  for (const auto& [word, code] : table) EXPECT_EQ(keyword_code(word), code) << word;
}

TEST_F(LexerTest, KeywordsAreReservedInAnyCase) {
  // "model2" stays a name although it begins with a keyword, because the whole word is compared.
  EXPECT_EQ(shown(lex("WHILE While while Model FUNCTION model2")),
            (Texts{"kw15", "kw15", "kw15", "kw23", "kw23", "model2", "EOF"}));
}

// ---------------------------------------------------------------- tokens

struct TokensCase {
  std::string source;
  // Texts as shown() gives them, or with "@line" added where the test compares through
  // shown_with_lines().
  Texts tokens;
};

TEST_F(LexerTest, Operators) {
  // The longest operator wins, from left to right. "a***b" takes "**" first, shown as "^", and
  // leaves "*"; "!==" becomes "!=" and then "=".
  const TokensCase cases[] = {
      {"+ ++ += - -- -= * ** *= / /= ^ %",
       {"+", "++", "+=", "-", "--", "-=", "*", "^", "*=", "/", "/=", "^", "%", "EOF"}},
      {"( ) { } [ ] ? : ; ,", {"(", ")", "{", "}", "[", "]", "?", ":", ";", ",", "EOF"}},
      {"= == ! != < <= > >= && ||",
       {"=", "==", "!", "!=", "<", "<=", ">", ">=", "&&", "||", "EOF"}},
      {"a+=b;x++;y--", {"a", "+=", "b", ";", "x", "++", ";", "y", "--", "EOF"}},
      {"a=-1", {"a", "=", "-", "#1", "EOF"}},  // a sign is never part of a number
      {"a***b", {"a", "^", "*", "b", "EOF"}},
      {"!x!==y", {"!", "x", "!=", "=", "y", "EOF"}},
  };
  for (const TokensCase& c : cases) EXPECT_EQ(shown(lex(c.source)), c.tokens) << c.source;
}

TEST_F(LexerTest, Identifiers) {
  // '$', '#' and '_' may begin a name, but a point cannot be part of one, so "a1.5" splits into
  // the name a1 and the number .5. Characters past the thirtieth are dropped and do not start
  // another token.
  const TokensCase cases[] = {
      {"x y_2 $a #b _c", {"x", "y_2", "$a", "#b", "_c", "EOF"}},
      {"a1.5", {"a1", "#0.5", "EOF"}},
      {"abcdefghijklmnopqrstuvwxyzABCDEFGHI = 1",  // 35 characters: the first 30 count
       {"abcdefghijklmnopqrstuvwxyzABCD", "=", "#1", "EOF"}},
  };
  for (const TokensCase& c : cases) EXPECT_EQ(shown(lex(c.source)), c.tokens) << c.source;
}

// ---------------------------------------------------------------- numbers

struct NumberCase {
  std::string source;
  // 0 for a number that is reported as invalid; the lexer still delivers a number token for it.
  double value;
  std::string message;  // the error report, "" for none
};

TEST_F(LexerTest, NumberValues) {
  // Each colon multiplies what came before by 60: "1:02:03" is (1 * 60 + 2) * 60 + 3 = 3723, and
  // "1:" is 60 because an empty last field adds nothing. An exponent without digits is ignored, so
  // "1e+" is 1. In "1:30e1" the exponent applies to 90 and gives 900. For the same reason
  // "1:0e307" is invalid: 60 * 1e307 is beyond the largest double, although 1e307 alone is not. A
  // value too small to represent becomes 0 without a report.
  const NumberCase cases[] = {
      {"42", 42, ""},
      {"3.", 3, ""},
      {"1e", 1, ""},
      {"1e+", 1, ""},
      {".25", 0.25, ""},
      {"1.5E3", 1500, ""},
      {"2D-2", 0.02, ""},
      {"7d+2", 700, ""},
      {"12e-1", 1.2, ""},
      {"0.1", 0.1, ""},
      {"1:30", 90, ""},
      {"0:1:30", 90, ""},
      {"1:02:03", 3723, ""},
      {"1:30.5", 90.5, ""},  // the point scales only its own field
      {"1:30e1", 900, ""},   // an exponent scales the whole value
      {"1:", 60, ""},
      {"1e-99999", 0, ""},
      {"0e99999", 0, ""},
      {"1e99999", 0, "--> Error: Invalid number\n"},
      {"1:0e307", 0, "--> Error: Invalid number\n"},
  };
  for (const NumberCase& c : cases) {
    LexRun run = lex(c.source);
    // Two tokens are the number and the end of file. This is an ASSERT because tokens[0] is read
    // next.
    ASSERT_EQ(run.tokens.size(), 2u) << c.source;
    EXPECT_EQ(run.tokens[0].kind, TK_NUMBER) << c.source;
    EXPECT_DOUBLE_EQ(run.tokens[0].value, c.value) << c.source;
    // The source is echoed behind its line number, and a report follows the echo of the line it
    // belongs to.
    EXPECT_EQ(run.screen, "   1: " + c.source + "\n" + c.message) << c.source;
  }
}

TEST_F(LexerTest, NumberBoundaries) {
  // In "1.2.3" the second point is consumed with the invalid number, so what follows is 3 and not
  // .3. "1e+x" loses its "e+" to the number and leaves x. "1:30:" has an empty third field: (1 *
  // 60 + 30) * 60 = 5400.
  const TokensCase cases[] = {
      {"1.2.3", {"#0", "#3", "EOF"}},  // the second point ends the number at once
      {"3.x", {"#3", "x", "EOF"}},
      {"2x", {"#2", "x", "EOF"}},
      {"1e+x", {"#1", "x", "EOF"}},
      {"1:30:", {"#5400", "EOF"}},
      {"2 .5", {"#2", "#0.5", "EOF"}},
  };
  for (const TokensCase& c : cases) EXPECT_EQ(shown(lex(c.source)), c.tokens) << c.source;
  EXPECT_EQ(lex("1.2.3").screen, "   1: 1.2.3\n--> Error: Invalid number\n");
}

// ---------------------------------------------------------------- strings

TEST_F(LexerTest, StringEscapes) {
  // The left side is the source as it stands in the file, the right side the resulting bytes.
  // "\x0414" reads 041 as hex, which is 'A', and keeps the 4 as text. A backslash before a
  // character with no special meaning is dropped, and so is the one of "\x" when no hex digit
  // follows. A single slash is plain text.
  const std::pair<std::string, std::string> cases[] = {
      {R"("abc")", "abc"},
      {R"("")", ""},
      {R"("a/b")", "a/b"},
      {R"("a\"b")", "a\"b"},
      {R"("it\'s")", "it's"},
      {R"("back\\slash")", "back\\slash"},
      {R"("\a\b\f\n\r")", "\a\b\f\n\r"},
      {R"("\x41\x4a\x7E!")", "AJ~!"},
      {R"("\x0414")", "A4"},  // at most three hex digits
      {R"("\x1g")", "\x01g"},
      {R"("\x")", "x"},
      {R"("\q\%")", "q%"},
      {"\"caf\xC3\xA9\"", "caf\xC3\xA9"},
      {"\"\xFF\"", "\xFF"},
  };
  for (const auto& [source, text] : cases) {
    LexRun run = lex(source);
    ASSERT_EQ(run.tokens.size(), 2u) << source;
    EXPECT_EQ(run.tokens[0].kind, TK_STRING) << source;
    EXPECT_EQ(run.tokens[0].text, text) << source;
    // The two counters are added so that a report counted in either of them fails the case.
    EXPECT_EQ(run.compileErrorCount + run.errorCount, 0) << source;
  }
}

TEST_F(LexerTest, StringLength) {
  // Exactly MAX_STRING_LENGTH characters must still pass without a report; the second source goes
  // four beyond that.
  std::string longest(MAX_STRING_LENGTH, 's');
  LexRun fits = lex("\"" + longest + "\"");
  EXPECT_EQ(fits.tokens[0].text, longest);
  EXPECT_EQ(fits.compileErrorCount, 0);

  LexRun tooLong = lex("x;\n\"" + longest + "tail\" y");
  EXPECT_EQ(shown(tooLong), (Texts{"x", ";", "\"" + longest + "\"", "y", "EOF"}));
  EXPECT_EQ(tooLong.screen, "   1: x;\n   2: \"" + longest +
                                "tail\" y\n--> Error: String is too long\n--> Error occurred on line 2\n");
}

// ---------------------------------------------------------------- messages

struct MessageCase {
  std::string source;
  Texts tokens;
  std::string screen;  // echo and reports, in order
};

TEST_F(LexerTest, LexicalMessages) {
  // None of these reports ends the run. A single '&' or '|' is taken as the doubled operator, and
  // a stray character is skipped. A backtick comes back as a string of one character. In "a//b"
  // the "//" cuts the line even inside quotes, so the string ends as "a" and the closing quote and
  // semicolon are lost with the comment.
  const MessageCase cases[] = {
      {"a & b", {"a", "&&", "b", "EOF"}, "   1: a & b\n--> Error: Invalid operator: &\n"},
      {"a | b", {"a", "||", "b", "EOF"}, "   1: a | b\n--> Error: Invalid operator: |\n"},
      {"a @ b", {"a", "b", "EOF"}, "   1: a @ b\n--> Error: Invalid character in program: @ (0x40)\n"},
      {"x.y", {"x", "y", "EOF"}, "   1: x.y\n--> Error: Invalid character in program: . (0x2E)\n"},
      {"t = `x`;",
       {"t", "=", "\"`\"", "x", "\"`\"", ";", "EOF"},
       "   1: t = `x`;\n"
       "--> Error: Invalid character \"`\" in string. Missing quotes?\n--> Error occurred on line 1\n"
       "--> Error: Invalid character \"`\" in string. Missing quotes?\n--> Error occurred on line 1\n"},
      {"t = \"a//b\";\nx",
       {"t", "=", "\"a\"", "x", "EOF"},
       "   1: t = \"a//b\";\n--> Error: Missing quote at end of string\n--> Error occurred on line 1\n"
       "   2: x\n"},
      {"\"open", {"\"open\"", "EOF"},
       "   1: \"open\n--> Error: Missing quote at end of string\n--> Error occurred on line 1\n"},
  };
  for (const MessageCase& c : cases) {
    LexRun run = lex(c.source);
    EXPECT_EQ(shown(run), c.tokens) << c.source;
    EXPECT_EQ(run.screen, c.screen) << c.source;
  }
}

// Bytes from 128 up are text inside comments and strings, and invalid
// characters elsewhere; none of them ends the file.
TEST_F(LexerTest, HighBytes) {
  // 0xFF is the critical byte: held in a signed char it is -1, the usual value of EOF. A two-byte
  // UTF-8 letter outside comments and strings is reported twice, once for each byte.
  const MessageCase cases[] = {
      {"/* caf\xC3\xA9 */ x", {"x", "EOF"}, "   1: /* caf\xC3\xA9 */ x\n"},
      {"x // caf\xC3\xA9", {"x", "EOF"}, "   1: x // caf\xC3\xA9\n"},
      {"/* \xFF\n */ z", {"z", "EOF"}, "   1: /* \xFF\n   2:  */ z\n"},
      {"x \xFF y", {"x", "y", "EOF"},
       "   1: x \xFF y\n--> Error: Invalid character in program: \xFF (0xFF)\n"},
      {"x \xC3\xA9 y", {"x", "y", "EOF"},
       "   1: x \xC3\xA9 y\n--> Error: Invalid character in program: \xC3 (0xC3)\n"
       "--> Error: Invalid character in program: \xA9 (0xA9)\n"},
  };
  for (const MessageCase& c : cases) {
    LexRun run = lex(c.source);
    EXPECT_EQ(shown(run), c.tokens) << c.source;
    EXPECT_EQ(run.screen, c.screen) << c.source;
  }
}

// ---------------------------------------------------------------- comments

TEST_F(LexerTest, BlockComments) {
  const TokensCase cases[] = {
      {"a /* b\n c */ d", {"a@1", "d@2", "EOF@2"}},
      {"a /* b **/ c", {"a@1", "c@1", "EOF@1"}},
      {"a /* b * / c */ d", {"a@1", "d@1", "EOF@1"}},
      {"a /* // */ b\n */ c", {"a@1", "c@2", "EOF@2"}},  // "//" hides the rest of its line
      {"a /= b / c", {"a@1", "/=@1", "b@1", "/@1", "c@1", "EOF@1"}},
  };
  for (const TokensCase& c : cases) EXPECT_EQ(shown_with_lines(lex(c.source)), c.tokens) << c.source;
}

TEST_F(LexerTest, EndOfFileInComment) {
  LexRun run = lex("x;\ny /* open\nz\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(shown(run), (Texts{"x", ";", "y"}));
  EXPECT_EQ(run.screen,
            "   1: x;\n   2: y /* open\n   3: z\n"
            "--> Error: Hit end of file while processing comment that started on line 2\n\n");
}

// ---------------------------------------------------------------- line reader

TEST_F(LexerTest, LongLinesAreReadInPieces) {
  // 250 characters: a piece of 199 and one of 51, each a numbered line.
  std::string line = std::string(198, ' ') + "ab" + std::string(50, ' ');
  LexRun run = lex(line + "\nc");
  EXPECT_EQ(shown_with_lines(run), (Texts{"a@1", "b@2", "c@3", "EOF@3"}));
  EXPECT_EQ(run.listing, "   1: " + line.substr(0, 199) + "\n   2: " + line.substr(199) + "\n   3: c\n");

  // Exactly 199 characters make one line.
  std::string full = std::string(197, ' ') + "ab";
  EXPECT_EQ(shown_with_lines(lex(full + "\ny\n")), (Texts{"ab@1", "y@2", "EOF@2"}));
  EXPECT_EQ(shown_with_lines(lex(full + "\r\ny\r\n")), (Texts{"ab@1", "y@2", "EOF@2"}));
}

struct EchoCase {
  std::string source;
  Texts tokens;         // with their lines
  std::string screen;
  std::string listing;
  bool echoAfter;       // runState.screenEcho at the end
};

TEST_F(LexerTest, EchoAndDirectives) {
  const EchoCase cases[] = {
      {"a;\r\nb;\r\n", {"a@1", ";@1", "b@2", ";@2", "EOF@2"},
       "   1: a;\n   2: b;\n", "   1: a;\n   2: b;\n", true},
      {"\tx = 1;", {"x@1", "=@1", "#1@1", ";@1", "EOF@1"},
       "   1:         x = 1;\n", "   1:         x = 1;\n", true},
      {"// ZOBRIK\nx;\n", {"x@1", ";@1", "EOF@1"}, "", "   1: x;\n", false},
      {"a;\n// ZOBRIK more\nb;", {"a@1", ";@1", "b@2", ";@2", "EOF@2"},
       "   1: a;\n", "   1: a;\n   2: b;\n", false},
      {"a;\n// NOECHO\nb;", {"a@1", ";@1", "b@3", ";@3", "EOF@3"},
       "   1: a;\n", "   1: a;\n   2: // NOECHO\n   3: b;\n", false},
      // the directives are matched exactly, case included
      {"// noecho\n//NOECHO\nb;", {"b@3", ";@3", "EOF@3"},
       "   1: // noecho\n   2: //NOECHO\n   3: b;\n", "   1: // noecho\n   2: //NOECHO\n   3: b;\n",
       true},
      {"", {"EOF@0"}, "", "", true},
  };
  for (const EchoCase& c : cases) {
    LexRun run = lex(c.source);
    EXPECT_EQ(shown_with_lines(run), c.tokens) << c.source;
    EXPECT_EQ(run.screen, c.screen) << c.source;
    EXPECT_EQ(run.listing, c.listing) << c.source;
    EXPECT_EQ(run.screenEcho, c.echoAfter) << c.source;
  }
}

TEST_F(LexerTest, CharactersOfTheReader) {
  // These are the characters the lexer works on. A "//" comment never reaches it, a last line
  // without a newline still gets its CH_END_OF_LINE, and whatever follows a '\r' within a line is
  // dropped. The end of file can be read repeatedly.
  const std::pair<std::string, std::vector<int>> cases[] = {
      {"ab\n", {'a', 'b', CH_END_OF_LINE, CH_END_OF_FILE}},
      {"a//b\nc", {'a', CH_END_OF_LINE, 'c', CH_END_OF_LINE, CH_END_OF_FILE}},
      {"\xFF\x80\n", {255, 128, CH_END_OF_LINE, CH_END_OF_FILE}},
      {"x\ry\n", {'x', CH_END_OF_LINE, CH_END_OF_FILE}},
      {"", {CH_END_OF_FILE, CH_END_OF_FILE}},
  };
  for (const auto& [source, expected] : cases) {
    open(source);
    std::vector<int> seen;
    for (std::size_t i = 0; i < expected.size(); ++i) seen.push_back(next_char(nullptr));
    EXPECT_EQ(seen, expected) << source;
    // Called for its reset alone, so that the next source starts with a new reader; the result is
    // not needed.
    finish({});
  }
}

TEST_F(LexerTest, UnreadCharacter) {
  open("ab\ncd\n");
  SourceLine* first = nullptr;
  EXPECT_EQ(next_char(&first), 'a');
  // The line is passed back with the character, so the next read reports the same SourceLine
  // object; the test compares addresses, not numbers.
  unread_char('a', first);
  SourceLine* again = nullptr;
  EXPECT_EQ(next_char(&again), 'a');
  EXPECT_EQ(again, first);
  EXPECT_EQ(next_char(nullptr), 'b');
  EXPECT_EQ(next_char(nullptr), CH_END_OF_LINE);
  SourceLine* second = nullptr;
  EXPECT_EQ(next_char(&second), 'c');
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->number, 2);
  EXPECT_EQ(current_line(), second);
  // 'x' does not occur in the source: whatever character is handed back is delivered, and reading
  // then goes on with 'd' on the second line.
  unread_char('x', first);  // the saved character keeps the line it was read on
  EXPECT_EQ(next_char(&again), 'x');
  EXPECT_EQ(again, first);
  EXPECT_EQ(next_char(nullptr), 'd');
  finish({});
}

TEST_F(LexerTest, RawLines) {
  // Unlike the analysis reader, read_raw_line() does not cut long lines at 199 characters. It
  // drops the line end, "\r" included, keeps an empty line as "" and returns a last line that has
  // no newline.
  write_file("data.txt", "short\r\n" + std::string(1000, 'x') + "\n\nlast");
  std::FILE* file = std::fopen("data.txt", "r");
  ASSERT_NE(file, nullptr);
  std::vector<std::string> lines;
  std::string text;
  while (read_raw_line(file, text)) lines.push_back(text);
  std::fclose(file);
  EXPECT_EQ(lines, (Texts{"short", std::string(1000, 'x'), "", "last"}));
}

// ---------------------------------------------------------------- push-back and token text

TEST_F(LexerTest, PushedBackTokensComeBackLastFirst) {
  open("a b c");
  TokenPtr a = next_token();
  TokenPtr b = next_token();
  // Pushed-back tokens form a stack, so b goes in before a to restore the source order; c is read
  // from the file only once both have been taken out again.
  push_back_token(std::move(b));
  push_back_token(std::move(a));
  Texts seen;
  for (;;) {
    TokenPtr t = next_token();
    seen.push_back(t->kind == TK_END_OF_FILE ? "EOF" : t->text);
    if (t->kind == TK_END_OF_FILE) break;
  }
  EXPECT_EQ(seen, (Texts{"a", "b", "c", "EOF"}));
  finish({});
}

TEST_F(LexerTest, TokenText) {
  // For a token read from source the text is its spelling there: "Data" keeps its capital, "**"
  // does not become "^", and "1:30" is not turned into 90. A string loses its quotes.
  const std::pair<std::string, std::string> cases[] = {
      {"Data", "Data"}, {"**", "**"}, {"^", "^"},       {"1:30", "1:30"}, {"1.5e3", "1.5e3"},
      {"xvar9", "xvar9"}, {"\"t\"", "t"}, {"<=", "<="}, {"", "end of file"},
  };
  for (const auto& [source, text] : cases) {
    open(source);
    TokenPtr token = next_token();
    EXPECT_EQ(token_text(*token), text) << source;
    finish({});
  }
  // A token built by hand has no source spelling, so its text has to come from the value or from
  // the keyword code.
  Token number;
  number.kind = TK_NUMBER;
  number.value = 2.5;
  EXPECT_EQ(token_text(number), "2.5");
  Token keyword;
  keyword.kind = TK_KEYWORD;
  keyword.keyword = KW_DATA;
  EXPECT_EQ(token_text(keyword), "data");
}

// ---------------------------------------------------------------- include files

struct IncludeCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // written before main.qvf is read
  std::string source;
  Texts tokens;  // with their lines
  std::string listing;
};

TEST_F(LexerTest, IncludeFiles) {
  // Line numbers run on through all files in reading order, and an include file is entered only
  // after the rest of its #include line. In the nested case b1 has number 4, since the ZOBRIK line
  // above it is not counted. The file "x = 1 +" has no final newline, yet the 2 after it is on a
  // new line.
  const IncludeCase cases[] = {
      {"one running line count",
       {{"inc.qvf", "c;\nd;\n"}},
       "a;\n#include \"inc\"\nb;\n",
       {"a@1", ";@1", "c@3", ";@3", "d@4", ";@4", "b@5", ";@5", "EOF@5"},
       "   1: a;\n   2: #include \"inc\"\n   3: c;\n   4: d;\n   5: b;\n"},
      {"the rest of the #include line comes first",
       {{"inc.qvf", "z;\n"}},
       "#include \"inc\" x;\ny;",
       {"x@1", ";@1", "z@2", ";@2", "y@3", ";@3", "EOF@3"},
       "   1: #include \"inc\" x;\n   2: z;\n   3: y;\n"},
      {"a statement may go on after the include",
       {{"inc.qvf", "x = 1 +"}},
       "#include \"inc\"\n2;\n",
       {"x@2", "=@2", "#1@2", "+@2", "#2@3", ";@3", "EOF@3"},
       "   1: #include \"inc\"\n   2: x = 1 +\n   3: 2;\n"},
      {"upper-case name, upper-case extension",
       {{"INC.QVF", "q"}},
       "#INCLUDE \"INC\"",
       {"q@2", "EOF@2"},
       "   1: #INCLUDE \"INC\"\n   2: q\n"},
      {"a name with an extension is used as it is",
       {{"part.txt", "p"}},
       "#Include \"part.txt\"",
       {"p@2", "EOF@2"},
       "   1: #Include \"part.txt\"\n   2: p\n"},
      {"names are relative to the current directory, even in an include file",
       {{"sub/a.qvf", "a1\n#include \"sub/b\"\na2"}, {"sub/b.qvf", "// ZOBRIK\nb1"}},
       "#include \"sub/a\"\nm",
       {"a1@2", "b1@4", "a2@5", "m@6", "EOF@6"},
       "   1: #include \"sub/a\"\n   2: a1\n   3: #include \"sub/b\"\n   4: b1\n   5: a2\n   6: m\n"},
  };
  for (const IncludeCase& c : cases) {
    // Files of earlier cases stay in the directory; one written again under the same name is
    // replaced.
    for (const auto& [name, contents] : c.files) write_file(name, contents);
    LexRun run = lex(c.source);
    EXPECT_EQ(shown_with_lines(run), c.tokens) << c.name;
    EXPECT_EQ(run.listing, c.listing) << c.name;
    EXPECT_EQ(run.errorCount, 0) << c.name;
    // An empty include stack at the end shows that reading returned from each file it entered.
    EXPECT_EQ(run.openIncludes, 0u) << c.name;
  }
}

TEST_F(LexerTest, IncludeErrors) {
  // A failed include is not fatal, and the rest of its line is still read. The name may stand on a
  // later line, but the report gives the line of the #include itself: 3, not 4. Without quotes the
  // word after #include is consumed, so only x and the semicolon remain.
  const MessageCase cases[] = {
      {"#include \"nothere\" x;\ny", {"x", ";", "y", "EOF"},
       "   1: #include \"nothere\" x;\n--> Error: Unable to open include file: nothere.qvf\n"
       "--> Error occurred on line 1\n   2: y\n"},
      {"a\n\n#include\n \"nothere\"\n", {"a", "EOF"},
       "   1: a\n   2: \n   3: #include\n   4:  \"nothere\"\n--> Error: Unable to open include file: nothere.qvf\n"
       "--> Error occurred on line 3\n"},
      {"#include inc x;", {"x", ";", "EOF"},
       "   1: #include inc x;\n--> Error: Include file name must be in quotes after '#include'\n"},
      {"#include", {"EOF"},
       "   1: #include\n--> Error: Include file name must be in quotes after '#include'\n"},
  };
  for (const MessageCase& c : cases) {
    LexRun run = lex(c.source);
    EXPECT_EQ(shown(run), c.tokens) << c.source;
    EXPECT_EQ(run.screen, c.screen) << c.source;
    EXPECT_EQ(run.errorCount, 1) << c.source;
  }
}

TEST_F(LexerTest, IncludeFilesAreFoundInTheCurrentDirectoryThenBesideTheAnalysisFile) {
  // The analysis file is sub/main.qvf, read from the directory above it.
  write_file("sub/main.qvf", "#include \"beside\"\n#include \"both\"\n#include \"sub/deeper/own\"\n");
  write_file("sub/beside.qvf", "b;\n");
  // The same name exists in both places with different contents, so the token tells which file was
  // read: "here" means the current directory was tried first.
  write_file("both.qvf", "here;\n");
  write_file("sub/both.qvf", "there;\n");
  write_file("sub/deeper/own.qvf", "own;\n");
  // This path supplies the directory for the second place to look. The test sets up runState
  // itself because open() reads only main.qvf in the current directory.
  runState.analysisPath = "sub/main.qvf";
  runState.source = std::fopen("sub/main.qvf", "r");
  set_screen_capture(&screen);
  Texts seen;
  for (TokenPtr token = next_token(); token->kind != TK_END_OF_FILE; token = next_token()) {
    if (token->kind == TK_IDENTIFIER) seen.push_back(token->text);
  }
  set_screen_capture(nullptr);
  EXPECT_EQ(seen, (Texts{"b", "here", "own"}));
  EXPECT_EQ(runState.errorCount, 0) << screen;
}

TEST_F(LexerTest, AByteOrderMarkBeginsNoInclude) {
  // The literal is split because 'c' is a hex digit and would otherwise be taken into the escape
  // "\xBF". If the mark were not skipped, its bytes would be reported as invalid characters and
  // errorCount would not be 0.
  write_file("inc.qvf", "\xEF\xBB\xBF" "c;\r\nd;\r\n");
  LexRun run = lex("a;\n#include \"inc\"\n");
  EXPECT_EQ(shown_with_lines(run), (Texts{"a@1", ";@1", "c@3", ";@3", "d@4", ";@4", "EOF@4"}));
  EXPECT_EQ(run.errorCount, 0) << run.screen;
}

TEST_F(LexerTest, IncludesNestedTooDeeply) {
  // A file that includes itself: ten are open when the eleventh is asked for.
  write_file("self.qvf", "#include \"self\"\n");
  LexRun run = lex("#include \"self\"\n");
  EXPECT_EQ(run.exitCode, 1);
  // finish() takes the depth before the reset, so the stack is seen as full as it was at the fatal
  // end.
  EXPECT_EQ(run.openIncludes, static_cast<std::size_t>(MAX_INCLUDE_DEPTH));
  std::string expected;
  // One line comes from main.qvf and one from each open copy of self.qvf, which makes
  // MAX_INCLUDE_DEPTH + 1 echoed lines before the report.
  for (int line = 1; line <= MAX_INCLUDE_DEPTH + 1; ++line) {
    char number[8];
    std::snprintf(number, sizeof number, "%4d", line);
    expected += std::string(number) + ": #include \"self\"\n";
  }
  EXPECT_EQ(run.screen, expected + "--> Error: Include files are nested too deeply\n");
}

TEST_F(LexerTest, EndOfFileInCommentOfAnIncludeFile) {
  write_file("inc.qvf", "a /* open\n");
  // A comment cannot run on from an include file into the file that included it. The run ends at
  // the end of inc.qvf, so y is never echoed, and the line given is the running number 3, not 1.
  LexRun run = lex("x\n#include \"inc\"\ny\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.screen,
            "   1: x\n   2: #include \"inc\"\n   3: a /* open\n"
            "--> Error: Hit end of file while processing comment that started on line 3\n\n");
}

}  // namespace
