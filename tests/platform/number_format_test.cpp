// number_format_test.cpp - printf semantics with three-digit exponents.
#include "platform/number_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Rows negate this for the minus sign. The zero flag turns into blanks for it: "%06le" pads "inf"
// to "   inf", three blanks and no zeros.
constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN compares unequal even to itself, so the rows that use it can only be checked through the
// text they give.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// An aggregate filled by position: each row puts the formatted text first and the expected text
// second.
struct TextCase {
  // Filled while the array is being built, so every conversion has run before the first
  // comparison.
  std::string got;
  // A std::string holds its length, which the "[%c]" row needs: its three characters include a
  // null, where a plain C string would end.
  std::string want;
};

// The width is applied after the exponent has grown to three digits: 2.0 with "%15.3le" is the ten
// characters "2.000e+000" and gets five blanks, and "%012lG" puts five zeros between the sign and
// "1E-005". The general form takes an exponent when it is below -4 or reaches the precision: 1e-4
// stays "0.0001" but 1e-5 does not, and 1234 has exponent 3, so "%.3lg" gives "1.23e+003" and
// "%.4lg" gives "1234". The "%ld" row needs a long wider than 32 bits, and the "%Le" row a long
// double that reaches beyond double's range.
TEST(NumberFormat, FollowsPrintfWithWideExponents) {
  // Each row is formatted in place so the compiler checks the argument types.
  const TextCase cases[] = {
      // integers, characters, strings
      {format_text("%d", 42), "42"},
      {format_text("%i", -7), "-7"},
      {format_text("%5d", -42), "  -42"},
      {format_text("%-5d|", 42), "42   |"},
      {format_text("%+d", 5), "+5"},
      {format_text("% d", 5), " 5"},
      {format_text("%05d", -42), "-0042"},
      {format_text("%ld", 3000000000L), "3000000000"},
      {format_text("%u", 4000000000u), "4000000000"},
      {format_text("%c", 'A'), "A"},
      {format_text("%3c", 'x'), "  x"},
      {format_text("%s", "abc"), "abc"},
      {format_text("%-6s|", "ab"), "ab    |"},
      {format_text("%.2s", "abcdef"), "ab"},
      {format_text("%02X", 10), "0A"},
      {format_text("%02X", 255), "FF"},
      {format_text("%x", 255), "ff"},
      {format_text("%#x", 255), "0xff"},
      {format_text("100%%"), "100%"},
      {format_text("%4d: %s", 12, "line"), "  12: line"},
      // fixed form
      {format_text("%lf", 3.14159), "3.141590"},
      {format_text("%8.3lf", -2.5), "  -2.500"},
      {format_text("%.0lf", 3.7), "4"},
      {format_text("%#.0lf", 3.0), "3."},
      {format_text("%+.2lf", 1.0), "+1.00"},
      {format_text("%08.2lf", -1.5), "-0001.50"},
      // exponent form: always a sign and three digits
      {format_text("%12.5lE", 0.12455), "1.24550E-001"},
      {format_text("%le", 1e100), "1.000000e+100"},
      {format_text("%le", 12345.678), "1.234568e+004"},
      {format_text("%.2le", 1.5e-5), "1.50e-005"},
      {format_text("%le", 1e-300), "1.000000e-300"},
      {format_text("%le", -0.0), "-0.000000e+000"},
      {format_text("%.0le", 5e10), "5e+010"},
      {format_text("%#.0le", 5e10), "5.e+010"},
      {format_text("%+.1le", 3.0), "+3.0e+000"},
      {format_text("% .1le", 3.0), " 3.0e+000"},
      {format_text("%Le", 1e1000L), "1.000000e+1000"},
      // the width counts the widened text
      {format_text("%9.3le", 2.0), "2.000e+000"},
      {format_text("%15.3le", 2.0), "     2.000e+000"},
      {format_text("%-15.3le|", 2.0), "2.000e+000     |"},
      {format_text("%015.3le", -2.0), "-00002.000e+000"},
      {format_text("%+012.1lE", 3.0), "+0003.0E+000"},
      // general form: C's choice of form, C's trailing-zero rules
      {format_text("%14.7lG", 1.5e-5), "      1.5E-005"},
      {format_text("%lG", 2.5e-10), "2.5E-010"},
      {format_text("%#.3lG", 1.5e-5), "1.50E-005"},
      {format_text("%#lg", 1.5), "1.50000"},
      {format_text("%lg", 0.5), "0.5"},
      {format_text("%lg", 100000.0), "100000"},
      {format_text("%lg", 1e6), "1e+006"},
      {format_text("%lg", 1e-4), "0.0001"},
      {format_text("%lg", 1e-5), "1e-005"},
      {format_text("%lg", 1e-300), "1e-300"},
      {format_text("%lg", 1e308), "1e+308"},
      {format_text("%lg", 123456789.0), "1.23457e+008"},
      {format_text("%.3lg", 1234.0), "1.23e+003"},
      {format_text("%.4lg", 1234.0), "1234"},
      {format_text("%-12lg|", 1e-5), "1e-005      |"},
      {format_text("%012lG", -1e-5), "-000001E-005"},
      // infinities and NaN: C's text in the conversion's case, never zero-padded
      {format_text("%lf", kInf), "inf"},
      {format_text("%lF", kInf), "INF"},
      {format_text("%le", -kInf), "-inf"},
      {format_text("%+lg", kInf), "+inf"},
      {format_text("%lE", kNan), "NAN"},
      {format_text("%lg", kNan), "nan"},
      {format_text("%6lg", kInf), "   inf"},
      {format_text("%-6lG|", -kInf), "-INF  |"},
      {format_text("%06le", kInf), "   inf"},
      {format_text("%06lf", -kInf), "  -inf"},
      // one double through format_number
      {format_number("%12.5lE", 0.12455), "1.24550E-001"},
      {format_number("x = %lg", 1e-5), "x = 1e-005"},
      // conversions longer than a short text, one character either side of 128
      {format_text("%127d", 7), std::string(126, ' ') + "7"},
      {format_text("%128d", 7), std::string(127, ' ') + "7"},
      {format_text("%-129d|", -7), "-7" + std::string(127, ' ') + "|"},
      {format_text("%s", std::string(300, 'w').c_str()), std::string(300, 'w')},
      {format_text("%.150f", 1.0), "1." + std::string(150, '0')},
      {format_text("%140.3e", 2.5), std::string(130, ' ') + "2.500e+000"},
      {format_text("[%c]", '\0'), std::string("[\0]", 3)},
  };
  // The check does not stop the test, so one run reports every row that differs. All rows share
  // this one line in a failure message, so the two printed texts are what tells them apart.
  // Lengths count too: a missing trailing blank or a lost null character fails.
  for (const TextCase& c : cases) EXPECT_EQ(c.got, c.want);
}


}  // namespace
