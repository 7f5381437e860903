// plot_style.cpp - the paper look and the screen look of the pictures.
#include "platform/plot_style.h"

namespace {

// The screen's palette index by index; the plots use 3 for the axes and
// their text, 7 for the title, 8 for the grid, 9 for the observations and
// the first series, 10 for the curve and the second series, 12 for the
// residual lines and the reference line.
//
// On paper the two colours that are background and foreground on the
// screen change places (0 white, 15 black), the axes and the title are
// black, the grid a light grey, and the parts of a plot drawn together get
// colours whose greys differ as well: observations a dark blue (grey value
// about 60 of 255), the curve an orange red (about 100), residual and
// reference lines a mid grey (about 155).  The remaining colours are darker
// versions of the screen's, so that each still reads on white.
const PlotStyle PAPER = {
    "paper",
    "#FFFFFF",
    {"#FFFFFF", "#1F4E9A", "#2E7D32", "#000000", "#B2182B", "#762A83", "#8C510A", "#000000",
     "#BDBDBD", "#0B3D91", "#C8501E", "#1B8A8A", "#999999", "#C51B7D", "#9A6F00", "#000000"},
    {1, 1.25, 1.25, 1, 1.25, 1.25, 1.25, 1, 0.6, 1.5, 2, 1.25, 1.25, 1.25, 1.25, 1},
    // Only the grid stays dashed: a dashed residual line of a hairline's
    // width all but disappears on paper.
    {false, false, false, false, false, false, false, false, true, false, false, false, false, false, false,
     false},
    3.5,
    3.5,
    1.5,
    " stroke-linecap=\"round\" stroke-linejoin=\"round\"",
};

const PlotStyle SCREEN = {
    "screen",
    "#000000",
    {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA", "#555555", "#5555FF",
     "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true},
    0,
    0,
    1,
    "",
};

bool names_screen(const char* value) {
  const char* const word = "screen";
  for (int k = 0; word[k] != '\0'; ++k) {
    char c = value[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[k]) return false;
  }
  return value[6] == '\0';
}

}  // namespace

const PlotStyle& paper_style() { return PAPER; }
const PlotStyle& screen_style() { return SCREEN; }

const PlotStyle& plot_style_named(const char* value) {
  return value != nullptr && names_screen(value) ? SCREEN : PAPER;
}
