// builtin_font.h - the typefaces of share/QARTO.FON built into the program.
//
// The build writes the font file's text into a source file of its own
// (builtin_font.cmake), so the program draws its plots without the file and
// a font file found at run time still takes its place.
#pragma once

// The whole text of share/QARTO.FON as it was when the program was built.
const char* builtin_font_text();
