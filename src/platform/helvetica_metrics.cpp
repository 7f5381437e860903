// helvetica_metrics.cpp - the advance widths of Helvetica.
#include "platform/helvetica_metrics.h"

namespace {

// Advance widths for the characters 32 to 126 (thousandths of the font
// size), as the font metrics of Helvetica give them.
const short HELVETICA_WIDTHS[95] = {
    278, 278, 355, 556, 556, 889, 667, 222, 333, 333, 389, 584, 278, 333, 278, 278,  // space to /
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0 to ?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @ to O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,   // P to _
    222, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,   // ` to o
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};       // p to ~

}  // namespace

char printable_ascii(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 32 && u <= 126 ? c : '?';
}

double helvetica_width(const std::string& text) {
  double thousandths = 0;
  for (char c : text) thousandths += HELVETICA_WIDTHS[printable_ascii(c) - 32];
  return thousandths;
}
