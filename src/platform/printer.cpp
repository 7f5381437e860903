// printer.cpp - the printed plot as a PostScript page in printer dots.
#include "platform/printer.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/number_format.h"
#include "platform/output_file.h"

// Each operator only returns a newline-ended piece of PostScript; coordinates arrive as finished
// text, in dots, because end_page sets the scale.
std::string PrintedPage::move_operator(const std::string& x, const std::string& y) const {
  return x + " " + y + " moveto\n";
}

std::string PrintedPage::line_operator(const std::string& x, const std::string& y) const {
  return x + " " + y + " lineto\n";
}

std::string PrintedPage::stroke_operator() const { return "stroke\n"; }

// One length serves as both dash and gap: "6" gives "[6 6] 0 setdash", while an empty text
// restores a solid line.
std::string PrintedPage::dash_operator(const std::string& dash) const {
  return dash.empty() ? "[] 0 setdash\n" : "[" + dash + " " + dash + "] 0 setdash\n";
}

// Moving the origin to the point first makes the quarter turn pivot there; grestore then undoes
// both for later drawing.
std::string PrintedPage::text_operator(const PlacedText& text, const std::string& x, const std::string& y) const {
  return "gsave " + x + " " + y + " translate" + (text.upward ? " 90 rotate" : "") + " 0 0 moveto " +
         page_string(text.text) + " show grestore\n";
}

bool PrintedPage::end_page(const std::string& path) {
  if (!open) return false;
  stroke();
  const double points = 72.0 / dotsPerInch;
  const double widthPoints = width * points, heightPoints = height * points;
  std::string text = "%!PS-Adobe-3.0\n%%Creator: QARTO\n";
  // This comment takes whole numbers, so a fraction rounds up: 1001 dots at 300 per inch are
  // 240.24 points, written 241.
  text += format_text("%%%%BoundingBox: 0 0 %d %d\n", static_cast<int>(std::ceil(widthPoints)),
                      static_cast<int>(std::ceil(heightPoints)));
  text += "%%HiResBoundingBox: 0 0 " + page_number(widthPoints) + " " + page_number(heightPoints) + "\n";
  text += "%%Pages: 1\n%%EndComments\n";
  text += "%%BeginSetup\n<< /PageSize [" + page_number(widthPoints) + " " + page_number(heightPoints) +
          "] >> setpagedevice\n%%EndSetup\n";
  text += "%%Page: 1 1\n";
  text += format_text("%% page of %d x %d dots at %d dots per inch\n", width, height, dotsPerInch);
  text += page_number(points) + " " + page_number(points) + " scale\n";
  text += "1 setgray 0 0 " + format_text("%d %d", width, height) + " rectfill 0 setgray\n";
  // Integer division: 300 dots per inch give width 2, and below 150 it is 0, PostScript's thinnest
  // line.
  text += format_text("%d setlinewidth 1 setlinecap 1 setlinejoin\n", dotsPerInch / 150);
  text += "/Helvetica findfont " + page_number(text_size_dots()) + " scalefont setfont\n";
  text += body;
  text += "showpage\n%%EOF\n";
  // Clears the size and body, so it follows their last use; a failed write still loses the page.
  reset();
  return write_file_whole(path, text, nullptr);
}

void PrintedPage::reset() { *this = PrintedPage{}; }
