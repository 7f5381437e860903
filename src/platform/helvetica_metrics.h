// helvetica_metrics.h - the advance widths of Helvetica, the typeface a
// device sets its text in when it measures the text itself.
#pragma once

#include <string>

// The character a text in the standard encoding shows for c: printable
// ASCII is itself, anything else is shown as '?'.
char printable_ascii(char c);

// The advance width of a text in thousandths of the font size, each
// character counted as printable_ascii shows it.
double helvetica_width(const std::string& text);
