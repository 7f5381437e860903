// drawing_support.h - what the tests of the drawing surfaces share: a
// fresh directory for the pictures they write, and a text placed by its
// anchor.
#pragma once

#include <string>

#include "platform/draw_surface.h"

// A new directory /tmp/<prefix>-XXXXXX; "/tmp" itself when none can be made.
std::string temp_directory(const std::string& prefix);

// A text whose anchor is at (x, y), upright unless `upward`.
PlacedText anchored(const std::string& text, double x, double y, TextAnchor anchor, bool upward = false);
