// number_format.cpp - printf semantics with three-digit exponents.
//
// Each conversion is handed to snprintf on its own, so the digits are always
// the C library's; only the exponent of e, E, g and G is widened here, and
// for those the field width is applied afterwards to the widened text.
#include "platform/number_format.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <type_traits>

namespace {

// PRINTF: the widest field and the most conversions it converts.
constexpr int kPrintfFieldLimit = 200;
constexpr int kPrintfConversions = 10;

struct ConversionSpec {
  std::string flags;      // each of "-+ #0" at most once, in that order
  bool widthStar = false;
  int width = -1;         // -1 when absent
  bool precisionStar = false;
  int precision = -1;     // -1 when absent
  std::string length;     // "", "hh", "h", "l", "ll", "L", "q", "j", "z", "t"
  char conversion = '\0'; // '\0' when the format ended inside the conv
  std::size_t end = 0;    // index just past the conv in the format
};

bool has_flag(const ConversionSpec& conv, char flag) {
  return conv.flags.find(flag) != std::string::npos;
}

// Reads digits into a value that saturates instead of overflowing.
int read_count(const char* format, std::size_t& at) {
  long long value = 0;
  while (format[at] >= '0' && format[at] <= '9') {
    if (value < INT_MAX) value = value * 10 + (format[at] - '0');
    at++;
  }
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Parses the conv whose '%' sits at format[start].
ConversionSpec parse_spec(const char* format, std::size_t start) {
  ConversionSpec conv;
  std::size_t at = start + 1;
  bool seen[5] = {false, false, false, false, false};
  static const char kFlags[] = "-+ #0";
  for (;;) {
    const char* flag = format[at] != '\0' ? std::strchr(kFlags, format[at]) : nullptr;
    if (flag == nullptr) break;
    seen[flag - kFlags] = true;
    at++;
  }
  for (int i = 0; i < 5; i++) {
    if (seen[i]) conv.flags += kFlags[i];
  }
  if (format[at] == '*') {
    conv.widthStar = true;
    at++;
  } else if (format[at] >= '0' && format[at] <= '9') {
    conv.width = read_count(format, at);
  }
  if (format[at] == '.') {
    at++;
    if (format[at] == '*') {
      conv.precisionStar = true;
      at++;
    } else {
      conv.precision = read_count(format, at);
    }
  }
  if ((format[at] == 'h' && format[at + 1] == 'h') || (format[at] == 'l' && format[at + 1] == 'l')) {
    conv.length.assign(format + at, 2);
    at += 2;
  } else if (format[at] != '\0' && std::strchr("hlLqjzt", format[at]) != nullptr) {
    conv.length = format[at];
    at++;
  }
  conv.conversion = format[at];
  if (format[at] != '\0') at++;
  conv.end = at;
  return conv;
}

bool is_double_conversion(char c) { return c != '\0' && std::strchr("fFeEgGaA", c) != nullptr; }

// The e, E, g and G conversions are the ones whose exponent is widened.
bool is_exponent_conversion(char c) { return c != '\0' && std::strchr("eEgG", c) != nullptr; }

// The conv handed to snprintf; `length` replaces the parsed length modifier.
std::string c_spec(const ConversionSpec& conv, bool withWidth, const std::string& length) {
  std::string out = "%" + conv.flags;
  if (withWidth && conv.width >= 0) out += std::to_string(conv.width);
  if (conv.precision >= 0) {
    out += '.';
    out += std::to_string(conv.precision);
  }
  out += length;
  out += conv.conversion;
  return out;
}

// The format is always one built by c_spec, matched to the argument's type.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Almost every conversion fits a small buffer, and the C library is asked
// once; only a longer text (a wide field, a long string) is converted again
// into a string of its size.
template <typename T>
std::string c_format(const std::string& conv, T value) {
  char buffer[128];
  const int size = std::snprintf(buffer, sizeof buffer, conv.c_str(), value);
  if (size <= 0) return std::string();
  if (static_cast<std::size_t>(size) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(size));
  std::string out(static_cast<std::size_t>(size), '\0');
  std::snprintf(out.data(), out.size() + 1, conv.c_str(), value);
  return out;
}
#pragma GCC diagnostic pop

// C prints at least two exponent digits; QARTO's listings always show three.
void widen_exponent(std::string& text) {
  std::size_t mark = text.find_first_of("eE");
  if (mark == std::string::npos || mark + 1 >= text.size()) return;
  std::size_t digits = mark + 1;
  if (text[digits] == '+' || text[digits] == '-') digits++;
  std::size_t count = text.size() - digits;
  if (count < 3) text.insert(digits, 3 - count, '0');
}

// Pads a floating-point text to the width the way printf would have padded it.
std::string pad_number(std::string text, const ConversionSpec& conv, bool finite) {
  if (conv.width < 0 || text.size() >= static_cast<std::size_t>(conv.width)) return text;
  std::size_t fill = static_cast<std::size_t>(conv.width) - text.size();
  if (has_flag(conv, '-')) {
    text.append(fill, ' ');
  } else if (has_flag(conv, '0') && finite) {
    std::size_t digits = (!text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == ' ')) ? 1 : 0;
    text.insert(digits, fill, '0');
  } else {
    text.insert(0, fill, ' ');
  }
  return text;
}

template <typename T>
std::string format_floating(const ConversionSpec& conv, const std::string& length, T value) {
  if (!is_exponent_conversion(conv.conversion)) return c_format(c_spec(conv, true, length), value);
  std::string text = c_format(c_spec(conv, false, length), value);
  bool finite = std::isfinite(value);
  if (finite) widen_exponent(text);
  return pad_number(std::move(text), conv, finite);
}

template <typename Signed, typename Unsigned>
std::string format_integer(const ConversionSpec& conv, std::va_list& args) {
  std::string cSpec = c_spec(conv, true, conv.length);
  if (conv.conversion == 'd' || conv.conversion == 'i') return c_format(cSpec, va_arg(args, Signed));
  return c_format(cSpec, va_arg(args, Unsigned));
}

std::string format_one(ConversionSpec conv, std::va_list& args) {
  if (conv.widthStar) {
    int width = va_arg(args, int);
    if (width < 0) {
      if (!has_flag(conv, '-')) conv.flags.insert(0, 1, '-');
      width = width == INT_MIN ? INT_MAX : -width;
    }
    conv.width = width;
  }
  if (conv.precisionStar) {
    int precision = va_arg(args, int);
    conv.precision = precision < 0 ? -1 : precision;
  }
  const std::string& len = conv.length;
  switch (conv.conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      // Arguments narrower than int arrive promoted, and hh/h make snprintf narrow them back.
      if (len == "l") return format_integer<long, unsigned long>(conv, args);
      if (len == "ll" || len == "q" || len == "L") {
        conv.length = "ll";
        return format_integer<long long, unsigned long long>(conv, args);
      }
      if (len == "j") return format_integer<std::intmax_t, std::uintmax_t>(conv, args);
      if (len == "z") return format_integer<std::make_signed_t<std::size_t>, std::size_t>(conv, args);
      if (len == "t") return format_integer<std::ptrdiff_t, std::make_unsigned_t<std::ptrdiff_t>>(conv, args);
      return format_integer<int, unsigned int>(conv, args);
    case 'c':
      if (len == "l") return c_format(c_spec(conv, true, "l"), va_arg(args, std::wint_t));
      return c_format(c_spec(conv, true, ""), va_arg(args, int));
    case 's':
      if (len == "l") return c_format(c_spec(conv, true, "l"), va_arg(args, const wchar_t*));
      return c_format(c_spec(conv, true, ""), va_arg(args, const char*));
    case 'p':
      return c_format(c_spec(conv, true, ""), va_arg(args, void*));
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      if (len == "L") return format_floating(conv, "L", va_arg(args, long double));
      return format_floating(conv, "", va_arg(args, double));
    case 'n':
      // The count is never stored: nothing in QARTO wants it, and a formatter
      // that writes through pointers is not worth the risk.
      (void)va_arg(args, void*);
      return std::string();
    default:
      return std::string();
  }
}

// The conversions of a format filled with doubles, one after another: those
// that `convertible` accepts (at most `limit` of them) take the next value,
// 0 once the values run out; every other conversion stays literal text, so
// nothing is ever read as an argument of another type.
std::string format_double_list(const char* format, const double* values, int count,
                               bool (*convertible)(const ConversionSpec&), int limit) {
  std::string out;
  if (format == nullptr) return out;
  int next = 0;
  std::size_t at = 0;
  while (format[at] != '\0') {
    if (format[at] != '%') {
      out += format[at++];
      continue;
    }
    ConversionSpec conv = parse_spec(format, at);
    if (conv.conversion == '%' && conv.end == at + 2) {
      out += '%';
    } else if (next < limit && convertible(conv)) {
      double value = (values != nullptr && next < count) ? values[next] : 0.0;
      next++;
      out += format_floating(conv, "", value);
    } else {
      out.append(format + at, conv.end - at);
    }
    at = conv.end;
  }
  return out;
}

bool any_double_conversion(const ConversionSpec& conv) {
  return is_double_conversion(conv.conversion) && !conv.widthStar && !conv.precisionStar;
}

// A conv that PRINTF converts: a double conversion with at most the l length
// and written, bounded width and precision.
bool printf_convertible(const ConversionSpec& conv) {
  return is_double_conversion(conv.conversion) && (conv.length.empty() || conv.length == "l") &&
         !conv.widthStar && !conv.precisionStar && conv.width <= kPrintfFieldLimit &&
         conv.precision <= kPrintfFieldLimit;
}

}  // namespace

std::string format_text(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string out = format_vtext(format, args);
  va_end(args);
  return out;
}

std::string format_vtext(const char* format, std::va_list args) {
  std::string out;
  if (format == nullptr) return out;
  std::va_list own;
  va_copy(own, args);
  std::size_t at = 0;
  while (format[at] != '\0') {
    if (format[at] != '%') {
      out += format[at++];
      continue;
    }
    ConversionSpec conv = parse_spec(format, at);
    if (conv.conversion == '%') {
      out += '%';
    } else if (conv.conversion == '\0' || std::strchr("diuoxXcspfFeEgGaAn", conv.conversion) == nullptr) {
      out.append(format + at, conv.end - at);
    } else {
      out += format_one(conv, own);
    }
    at = conv.end;
  }
  va_end(own);
  return out;
}

std::string format_number(const char* format, double value) {
  return format_double_list(format, &value, 1, any_double_conversion, INT_MAX);
}

std::string format_printf(const char* format, const double* values, int count) {
  return format_double_list(format, values, count, printf_convertible, kPrintfConversions);
}
