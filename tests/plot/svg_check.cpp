// svg_check.cpp - reading the plot pictures back in the tests.
#include "plot/svg_check.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// A cursor over the document for the well-formedness check.
struct XmlReader {
  // A reference, not a copy: the document must outlive the reader.
  const std::string& s;
  std::size_t at = 0;
  std::string fault;

  // Keeps the first fault, with its position, and returns false so that a caller can fail and
  // return in one statement. Later failures on the way out do not overwrite it.
  bool fail(const std::string& why) {
    if (fault.empty()) fault = why + " at byte " + std::to_string(at);
    return false;
  }
  // At the end of the document the rest is empty and matches no token, so this needs no end() test
  // first.
  bool starts(const char* text) const { return s.compare(at, std::char_traits<char>::length(text), text) == 0; }
  bool end() const { return at >= s.size(); }
  void skip_space() {
    while (!end() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) ++at;
  }
  static bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':'; }
  static bool name_char(char c) {
    return name_start(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
  }
  bool name(std::string& out) {
    if (end() || !name_start(s[at])) return fail("name expected");
    std::size_t start = at;
    while (!end() && name_char(s[at])) ++at;
    out = s.substr(start, at - start);
    return true;
  }
  // &amp; &lt; &gt; &quot; &apos; or a character reference to an XML character.
  bool reference() {
    std::size_t semicolon = s.find(';', at);
    // The limit leaves room for the longest plain reference, &#x10FFFF;, whose semicolon is 9
    // bytes on, and keeps a stray '&' from pairing with a semicolon far away.
    if (semicolon == std::string::npos || semicolon - at > 12) return fail("unterminated reference");
    std::string body = s.substr(at + 1, semicolon - at - 1);
    static const std::set<std::string> named = {"amp", "lt", "gt", "quot", "apos"};
    if (!named.count(body)) {
      if (body.size() < 2 || body[0] != '#') return fail("unknown reference &" + body + ";");
      // Only a small x marks hexadecimal. In &#X41; the X is taken as a decimal digit and refused
      // below.
      const bool hex = body[1] == 'x';
      const std::string digits = body.substr(hex ? 2 : 1);
      if (digits.empty()) return fail("empty character reference");
      for (char c : digits) {
        if (hex ? !std::isxdigit(static_cast<unsigned char>(c)) : !std::isdigit(static_cast<unsigned char>(c))) {
          return fail("bad character reference");
        }
      }
      const unsigned long code = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
      // Leaves out the control characters other than tab, line feed and carriage return, the
      // surrogates D800 to DFFF, and FFFE and FFFF. Zero is refused too.
      const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
      if (!allowed) return fail("reference to a character XML does not allow");
    }
    at = semicolon + 1;
    return true;
  }
  bool comment() {
    // The search starts after the four bytes of the opening, so the dashes of "<!-->" cannot also
    // serve as its close.
    std::size_t close = s.find("-->", at + 4);
    if (close == std::string::npos) return fail("unterminated comment");
    at = close + 3;
    return true;
  }
  bool processing_instruction() {
    std::size_t close = s.find("?>", at + 2);
    if (close == std::string::npos) return fail("unterminated processing instruction");
    at = close + 2;
    return true;
  }
  // Expects the cursor on the opening quote and leaves it after the matching one. The other kind
  // of quote is ordinary text inside the value.
  bool attribute_value() {
    if (end() || (s[at] != '"' && s[at] != '\'')) return fail("attribute value must be quoted");
    const char quote = s[at++];
    while (!end() && s[at] != quote) {
      if (s[at] == '<') return fail("'<' in attribute value");
      if (s[at] == '&') {
        if (!reference()) return false;
      } else {
        ++at;
      }
    }
    if (end()) return fail("unterminated attribute value");
    ++at;
    return true;
  }
  // Called with the cursor on '<'; on success it stands just after the whole element. The first
  // loop reads the attributes up to '>' or "/>", the second the content up to the closing tag.
  // Child elements are read by recursion, so the call depth follows the nesting and each call
  // checks its own closing name.
  bool element() {
    ++at;  // '<'
    std::string tag;
    if (!name(tag)) return false;
    std::set<std::string> seen;
    for (;;) {
      // Remembered to see whether skip_space() moved. In a="1"b="2" it does not move before b,
      // which is refused, while the ends "/>" and '>' are tested first because they need no space.
      const std::size_t before = at;
      skip_space();
      if (end()) return fail("unterminated start tag");
      if (starts("/>")) {
        at += 2;
        return true;
      }
      if (s[at] == '>') {
        ++at;
        break;
      }
      if (at == before) return fail("space expected before attribute");
      std::string attribute;
      if (!name(attribute)) return false;
      // insert() reports false in second when the name was already in the set.
      if (!seen.insert(attribute).second) return fail("repeated attribute " + attribute);
      skip_space();
      if (end() || s[at] != '=') return fail("'=' expected");
      ++at;
      skip_space();
      if (!attribute_value()) return false;
    }
    // The longer openings are tested before the bare '<', since otherwise a closing tag, comment
    // or CDATA section would be read as a child element and fail at its name.
    for (;;) {
      if (end()) return fail("element <" + tag + "> not closed");
      if (starts("</")) {
        at += 2;
        std::string closing;
        if (!name(closing)) return false;
        if (closing != tag) return fail("</" + closing + "> closes <" + tag + ">");
        skip_space();
        if (end() || s[at] != '>') return fail("'>' expected");
        ++at;
        return true;
      }
      if (starts("<!--")) {
        if (!comment()) return false;
      } else if (starts("<![CDATA[")) {
        // Nothing inside a CDATA section is markup, so '<' and '&' are skipped up to its close.
        std::size_t close = s.find("]]>", at);
        if (close == std::string::npos) return fail("unterminated CDATA");
        at = close + 3;
      } else if (starts("<?")) {
        if (!processing_instruction()) return false;
      } else if (s[at] == '<') {
        if (!element()) return false;
      } else if (s[at] == '&') {
        if (!reference()) return false;
      } else {
        if (starts("]]>")) return fail("']]>' in character data");
        ++at;
      }
    }
  }
};

// Valid UTF-8 of characters that XML allows.
bool xml_characters(const std::string& s, std::string& why) {
  // Each round decodes one character and advances by its length. Bytes C3 A9 give 3 from the lead,
  // then 3 * 64 + 41 = 233, which is allowed. Lead bytes C0 and C1 could only begin overlong
  // forms, and those above F4 only codes beyond 10FFFF.
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    unsigned long code = 0;
    std::size_t length = 1;
    if (c < 0x80) code = c;
    else if (c >= 0xC2 && c <= 0xDF) length = 2, code = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) length = 3, code = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) length = 4, code = c & 0x07;
    else return why = "invalid UTF-8 lead byte at " + std::to_string(i), false;
    if (i + length > s.size()) return why = "truncated UTF-8 at " + std::to_string(i), false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return why = "invalid UTF-8 at " + std::to_string(i), false;
      code = (code << 6) | (d & 0x3F);
    }
    const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    // The least code that needs each length, indexed by length. E0 80 80 decodes to 0, below
    // 0x800, and is refused.
    if (code < least[length]) return why = "overlong UTF-8 at " + std::to_string(i), false;
    // The surrogates have to be excluded here, as they pass the byte tests: ED A0 80 decodes to
    // D800.
    const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
    if (!allowed) return why = "character XML does not allow at " + std::to_string(i), false;
    i += length;
  }
  return true;
}

// Gives the raw value of a double-quoted attribute, or an empty string when it is absent. The
// space in the key keeps "width" from matching inside "stroke-width".
std::string attribute(const std::string& element, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const std::size_t at = element.find(key);
  if (at == std::string::npos) return "";
  const std::size_t start = at + key.size();
  return element.substr(start, element.find('"', start) - start);
}

// Works in one pass and does not look again at what it has written, so &amp;lt; becomes &lt; and
// not '<'. Numeric references are not in the table and stay as written.
std::string unescape(const std::string& text) {
  static const std::map<std::string, char> named = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      const std::size_t semicolon = text.find(';', i);
      const auto it = named.find(text.substr(i + 1, semicolon - i - 1));
      if (it != named.end()) {
        out += it->second;
        i = semicolon;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The default tolerance is in pixels, small beside a mark's half width of about 1.83.
bool near(double a, double b, double tolerance = 0.02) { return std::fabs(a - b) <= tolerance; }

// Absolute differences let both the falling and the rising stroke of a mark match, whichever end
// is drawn first.
bool is_mark_diagonal(const SvgLine& line, double a, double b) {
  return line.points.size() == 2 && near(std::fabs(line.points[1].x - line.points[0].x), 2 * a) &&
         near(std::fabs(line.points[1].y - line.points[0].y), 2 * b);
}

// Needs at least two points; x_marks() passes only lines that is_mark_diagonal() has accepted.
SvgPoint middle(const SvgLine& line) {
  return {(line.points[0].x + line.points[1].x) / 2, (line.points[0].y + line.points[1].y) / 2};
}

// Expects the closed outline in one order: left end of the base, apex, right end, and the first
// point again. Pixel y grows downward, so the apex has the smaller y.
bool is_triangle(const SvgLine& line, double a, double b) {
  if (line.points.size() != 4) return false;
  const SvgPoint& p = line.points[0];
  const SvgPoint& apex = line.points[1];
  const SvgPoint& q = line.points[2];
  return near(line.points[3].x, p.x) && near(line.points[3].y, p.y) && near(q.y, p.y) &&
         near(q.x - p.x, 2 * a) && near(apex.x, (p.x + q.x) / 2) && near(p.y - apex.y, 2 * b);
}

// The text between an element's end and the closing tag that follows.
std::string content(const std::string& text, std::size_t close, const char* closing) {
  // close is the index of the '>' that ends the opening tag, so the content begins one byte later.
  // A missing closing tag gives an empty string.
  const std::size_t end = text.find(closing, close);
  return end == std::string::npos ? "" : unescape(text.substr(close + 1, end - close - 1));
}

}  // namespace

// The marks' half sizes in pixels, for a window of 140 by 100 units on 640 by 480 pixels: about
// 1.83 across and 2.67 down.
const double PLOT_MARK_HALF_WIDTH = 0.4 * 640 / 140, PLOT_MARK_HALF_HEIGHT = 5.0 / 9.0 * 480 / 100;

// The characters are checked first, then the structure. why may be null, and is written only on
// failure.
bool well_formed_xml(const std::string& text, std::string* why) {
  std::string fault;
  if (!xml_characters(text, fault)) {
    if (why != nullptr) *why = fault;
    return false;
  }
  XmlReader r{text, 0, ""};
  bool rootSeen = false;
  bool ok = true;
  if (r.starts("<?xml")) ok = r.processing_instruction();
  while (ok) {
    r.skip_space();
    if (r.end()) break;
    if (r.starts("<!--")) ok = r.comment();
    else if (r.starts("<?")) ok = r.processing_instruction();
    else if (r.s[r.at] == '<' && !r.starts("</")) {
      if (rootSeen) ok = r.fail("second root element");
      else ok = r.element(), rootSeen = true;
    } else {
      ok = r.fail("text outside the root element");
    }
  }
  if (ok && !rootSeen) ok = r.fail("no root element");
  if (!ok && why != nullptr) *why = r.fault;
  return ok;
}

// Goes from tag to tag without checking structure, ending a tag at the first '>' after its '<'.
// Closing tags and unknown elements match no branch and are passed over. Lines and texts keep
// their order in the document, which x_marks() relies on.
SvgPicture read_svg(const std::string& text) {
  SvgPicture picture;
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    const std::size_t close = text.find('>', at);
    if (close == std::string::npos) break;
    const std::string element = text.substr(at, close - at + 1);
    if (element.rfind("<svg", 0) == 0) {
      picture.width = attribute(element, "width");
      picture.height = attribute(element, "height");
    } else if (element.rfind("<title>", 0) == 0) {
      picture.title = content(text, close, "</title>");
    } else if (element.rfind("<desc>", 0) == 0) {
      picture.description = content(text, close, "</desc>");
    } else if (element.rfind("<rect", 0) == 0 && picture.background.empty()) {
      picture.background = attribute(element, "fill");
    } else if (element.rfind("<polyline", 0) == 0) {
      SvgLine line;
      line.stroke = attribute(element, "stroke");
      line.dashed = !attribute(element, "stroke-dasharray").empty();
      const std::string width = attribute(element, "stroke-width");
      // Without the attribute the line keeps the width that SvgLine starts with.
      if (!width.empty()) line.width = std::atof(width.c_str());
      std::istringstream points(attribute(element, "points"));
      std::string pair;
      while (points >> pair) {
        const std::size_t comma = pair.find(',');
        line.points.push_back({std::atof(pair.substr(0, comma).c_str()), std::atof(pair.substr(comma + 1).c_str())});
      }
      picture.lines.push_back(line);
    } else if (element.rfind("<text", 0) == 0) {
      SvgText t;
      const std::string transform = attribute(element, "transform");
      // The translation must come first in the transform, with a space between its numbers;
      // otherwise the position keeps its starting values.
      std::sscanf(transform.c_str(), "translate(%lf %lf)", &t.x, &t.y);
      t.upward = transform.find("rotate(-90)") != std::string::npos;
      t.stretched = transform.find("scale(") != std::string::npos;
      t.baseline = std::atof(attribute(element, "y").c_str());
      t.anchor = attribute(element, "text-anchor");
      t.fill = attribute(element, "fill");
      t.fontSize = attribute(element, "font-size");
      t.text = content(text, close, "</text>");
      picture.texts.push_back(t);
    }
    at = close + 1;
  }
  return picture;
}

// True only for a regular file, reached directly or through a symbolic link; a directory gives
// false.
bool file_exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The window's y runs up and the picture's runs down, hence the subtraction: (70, 50) becomes
// (320, 240).
SvgPoint window_to_pixels(double x, double y) { return {x * 640 / 140, 480 - y * 480 / 100}; }

std::vector<SvgPoint> x_marks(const SvgPicture& picture, const std::string& colour, double halfWidth,
                              double halfHeight) {
  std::vector<SvgLine> diagonals;
  for (const SvgLine& line : picture.lines) {
    if (line.stroke == colour && is_mark_diagonal(line, halfWidth, halfHeight)) diagonals.push_back(line);
  }
  // A mark is a falling diagonal followed by a rising one with the same middle.
  std::vector<SvgPoint> centres;
  // A matched pair is consumed whole by the extra step, so its second stroke cannot pair again
  // with the next mark. An unmatched diagonal is dropped alone and the next one is tried as a
  // first stroke. The bound is k + 1 < size because size - 1 would wrap round for an empty list.
  for (std::size_t k = 0; k + 1 < diagonals.size(); ++k) {
    const SvgPoint a = middle(diagonals[k]), b = middle(diagonals[k + 1]);
    if (near(a.x, b.x) && near(a.y, b.y)) {
      centres.push_back(a);
      ++k;
    }
  }
  return centres;
}

std::vector<SvgPoint> triangle_marks(const SvgPicture& picture, const std::string& colour, double halfWidth,
                                     double halfHeight) {
  std::vector<SvgPoint> centres;
  for (const SvgLine& line : picture.lines) {
    if (line.stroke == colour && is_triangle(line, halfWidth, halfHeight)) {
      // The centre lies below the apex, halfway down to the base: a base at y = 100 and an apex at
      // 94 give 97.
      centres.push_back({line.points[1].x, (line.points[0].y + line.points[1].y) / 2});
    }
  }
  return centres;
}

// Returns what the two mark functions would not take for this colour and size. The half sizes must
// be those the marks were drawn with, or their strokes are returned as lines.
std::vector<SvgLine> plain_lines(const SvgPicture& picture, const std::string& colour, double halfWidth,
                                 double halfHeight) {
  std::vector<SvgLine> lines;
  for (const SvgLine& line : picture.lines) {
    if (line.stroke == colour && !is_mark_diagonal(line, halfWidth, halfHeight) &&
        !is_triangle(line, halfWidth, halfHeight)) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The whole text must match, after its references have been replaced. Repeated texts are all
// returned, and an empty result means there is none.
std::vector<SvgText> texts_equal(const SvgPicture& picture, const std::string& text) {
  std::vector<SvgText> found;
  for (const SvgText& t : picture.texts) {
    if (t.text == text) found.push_back(t);
  }
  return found;
}
