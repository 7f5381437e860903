// plot_style.h - the two looks of the plot pictures.
//
// The paper look, the default, is meant for reports: black on white, a
// palette whose colours stay apart when printed in grey, marks of a fixed
// size that can be seen at 100 %, and curves thicker than the frame.  The
// screen look is the old display's: the 16 standard colours on black, hairline
// strokes, dashed residual lines and marks as small as the plot's own sizes
// make them.  Text is placed the same way in both.
#pragma once

struct PlotStyle {
  const char* name;        // as QARTO_PLOT_STYLE names it
  const char* background;  // "#RRGGBB"
  const char* colours[16];  // by palette index
  double lineWidths[16];    // pixels, the stroke width of the lines of each colour
  bool keepsDashes[16];     // whether a dashed line of the colour is drawn dashed
  // Marks of a fixed size, this many pixels from their centre across and up;
  // 0 keeps the size the plot gives in window units.
  double markHalfWidth;
  double markHalfHeight;
  double markLineWidth;     // pixels
  // Attributes added to the picture's svg element; empty or starting with a blank.
  const char* pictureAttributes;
};

const PlotStyle& paper_style();
const PlotStyle& screen_style();

// The look a value of QARTO_PLOT_STYLE names: "screen" (in any case) the
// screen look; any other value, and none, the paper look.
const PlotStyle& plot_style_named(const char* value);
