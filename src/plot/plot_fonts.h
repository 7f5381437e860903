// plot_fonts.h - where the typefaces of the plots come from: the font file
// that the search below finds, or else the typefaces built into the program,
// so that a plot never fails for want of a file.
#pragma once

#include <string>
#include <vector>

class GraphicsScreen;

// Set once the run's typefaces have been loaded; cleared by reset_plots.
extern bool fontsLoaded;
// Where the font file is looked for after $QARTO and the current directory:
// ../share/qarto beside the executable, the install prefix's data directory
// and the source tree's share directory.
extern std::vector<std::string> fontFallbackDirectories;

// The font file named by a value of $QARTO: QARTO.FON in it when it is a
// directory (blanks at its end left out), otherwise the value itself.
std::string font_path_from(const std::string& value);

// Loads the run's typefaces into the screen once: those of the first font
// file that can be read, or the built-in ones.  A font file that is there
// (or that $QARTO names) but cannot be read is reported once, naming the
// QARTO variable.  False only when not even the built-in typefaces load.
bool load_screen_fonts(GraphicsScreen& screen);
