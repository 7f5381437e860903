// number_format.h - the one formatter of every number QARTO prints.
//
// C printf semantics for the conversions QARTO uses (%d %i %ld %c %s %02X
// %lf %le %lE %lg %lG %% with flags, width and precision), except that an
// exponent of e, E, g and G always carries a sign and at least three digits
// (1.000000E-010), and the field width applies to the final text.
#pragma once

#include <cstdarg>
#include <string>

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format_vtext(const char* format, std::va_list args);
// One double through a format holding exactly one double conversion.
std::string format_number(const char* format, double value);
// The PRINTF built-in's own reading of a user format: only conversions that
// take a double (f F e E g G a A, with flags, width, precision and at most
// the length l) and %% are converted; any other conversion, a * width or
// precision, a width or precision above 200, and every conversion after the
// tenth stay literal text.  Conversion k takes values[k] (0 from `count` on).
std::string format_printf(const char* format, const double* values, int count);
