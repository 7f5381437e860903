// drawing_support.cpp - what the tests of the drawing surfaces share.
#include "support/drawing_support.h"

#include <stdlib.h>

#include <vector>

// Gives drawing tests a scratch directory and a text record filled in with its anchor.
std::string temp_directory(const std::string& prefix) {
  const std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable, null-terminated
  // copy of the pattern.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const char* made = ::mkdtemp(name.data());
  return made != nullptr ? made : "/tmp";
}

PlacedText anchored(const std::string& text, double x, double y, TextAnchor anchor, bool upward) {
  PlacedText placed;
  placed.text = text;
  placed.upward = upward;
  placed.anchorX = x;
  placed.anchorY = y;
  placed.anchor = anchor;
  return placed;
}
