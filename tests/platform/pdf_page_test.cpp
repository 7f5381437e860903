// pdf_page_test.cpp - the printed PDF page: a file qpdf accepts with a
// table that points at its objects, the PostScript page's size, and, as
// pdftoppm renders it, a white page with the lines and text where the
// window and Helvetica's widths put them.
#include "platform/pdf_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/printer.h"
#include "plot/svg_check.h"
#include "support/analysis_runner.h"
#include "support/pdf_tools.h"
#include "support/drawing_support.h"

namespace {

// Every operand of a content stream is a name, a string, an array of
// numbers or a number in plain decimals: PDF has no exponent form.
bool plain_number(const std::string& token) {
  std::size_t at = token[0] == '-' ? 1 : 0, digits = 0, points = 0;
  for (; at < token.size(); ++at) {
    if (token[at] == '.') ++points;
    else if (token[at] >= '0' && token[at] <= '9') ++digits;
    else return false;
  }
  return digits > 0 && points <= 1;
}

void expect_tools() {
  for (const char* program : {"qpdf", "pdfinfo", "pdftoppm"}) {
    ASSERT_TRUE(have_program(program)) << program << " is missing: scripts/test.sh installs qpdf and poppler-utils";
  }
}

TEST(PdfPage, FileThatQpdfAccepts) {
  expect_tools();
  PdfPage page;
  const std::string path = temp_directory("qarto-pdf") + "/page.pdf";
  ASSERT_TRUE(page.begin_page(1185, 846, 1));
  page.set_window(0, 0, 140, 100);
  page.set_line_style(1);
  page.move_to(0, 0);
  page.line_to(140, 100);
  page.set_line_style(3);
  page.move_to(10, 10);
  page.line_to(20, 10);
  page.line_to(20, 20);
  // 10 points at 150 dots per inch, in window units of 846 / 100 dots.
  const double dots = 10 * 150 / 72.0;
  EXPECT_NEAR(page.text_height(), dots / 8.46, 1e-9);
  EXPECT_NEAR(page.text_width("10"), 2 * 0.556 * dots / (1185 / 140.0), 1e-9);
  page.write_text(anchored("(a) \\ b", 70, 50, TextAnchor::MiddleLeft));
  // A text at a tiny coordinate is still written in plain decimals.
  page.write_text(anchored("tiny", 1e-300, 1e-300, TextAnchor::MiddleLeft, true));
  ASSERT_TRUE(page.end_page(path));

  const CommandResult check = qpdf_check(path);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos) << check.output;
  const std::string pdf = read_file(path);
  std::string why;
  EXPECT_TRUE(xref_matches_objects(pdf, why)) << why;
  EXPECT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
  // Helvetica is one of the standard fonts: named, not embedded.
  EXPECT_NE(pdf.find("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"), std::string::npos);
  EXPECT_EQ(pdf.find("/FontFile"), std::string::npos);

  const std::string content = content_stream(pdf);
  EXPECT_NE(content.find("[6.00 6.00] 0 d\n0.00 0.00 m\n1185.00 846.00 l\nS\n[] 0 d\n"), std::string::npos);
  // A continued line is one path.
  EXPECT_NE(content.find("84.64 84.60 m\n169.29 84.60 l\n169.29 169.20 l\nS\n"), std::string::npos);
  // The baseline starts 0.35 of the 20.83 dots of the size below the middle.
  EXPECT_NE(content.find("BT /F1 20.83 Tf 1 0 0 1 592.50 415.71 Tm (\\(a\\) \\\\ b) Tj ET"), std::string::npos);
  EXPECT_NE(content.find("0 1 -1 0 7.30 0.00 Tm (tiny) Tj"), std::string::npos);
  for (const std::string& operation : content_operations(content)) {
    std::size_t at = 0;
    while (at < operation.size()) {
      std::size_t end = operation.find(' ', at);
      if (end == std::string::npos) end = operation.size();
      std::string token = operation.substr(at, end - at);
      if (!token.empty() && token[0] == '[') token.erase(0, 1);
      if (!token.empty() && token.back() == ']') token.pop_back();
      const char c = token.empty() ? '(' : token[0];
      if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
        EXPECT_TRUE(plain_number(token)) << operation;
      }
      at = end + 1;
      if (c == '(') break;  // the rest is the string and its operator
    }
  }
}

TEST(PdfPage, NoFileWithoutAPageOrAPlaceToWrite) {
  PdfPage page;
  const std::string directory = temp_directory("qarto-pdf");
  EXPECT_FALSE(page.begin_page(0, 0, 1));
  EXPECT_FALSE(page.begin_page(100, 0, 1));
  EXPECT_FALSE(page.end_page(directory + "/none.pdf"));
  EXPECT_FALSE(file_exists(directory + "/none.pdf"));
  ASSERT_TRUE(page.begin_page(100, 70, 1));
  EXPECT_FALSE(page.end_page(directory + "/no such directory/page.pdf"));
}

// The page in points is the PostScript page's: dots times 72 over the dots
// per inch, as pdfinfo reads it back.
TEST(PdfPage, SizeOfThePostScriptPage) {
  expect_tools();
  struct Case {
    int width, height, resolution, dotsPerInch;
  } cases[] = {{1185, 846, 1, 150}, {900, 642, 2, 300}, {1350, 964, 2, 300}, {1, 1, 1, 150}};
  const std::string directory = temp_directory("qarto-pdf");
  for (const Case& c : cases) {
    PdfPage pdf;
    PrintedPage postscript;
    ASSERT_TRUE(pdf.begin_page(c.width, c.height, c.resolution));
    ASSERT_TRUE(postscript.begin_page(c.width, c.height, c.resolution));
    ASSERT_TRUE(pdf.end_page(directory + "/size.pdf"));
    ASSERT_TRUE(postscript.end_page(directory + "/size.ps"));
    const double points = 72.0 / c.dotsPerInch;
    double width = 0, height = 0;
    ASSERT_TRUE(pdfinfo_page_size(directory + "/size.pdf", width, height)) << c.width;
    EXPECT_NEAR(width, c.width * points, 0.005) << c.width;
    EXPECT_NEAR(height, c.height * points, 0.005) << c.width;
    const std::string box = read_file(directory + "/size.ps");
    const std::size_t at = box.find("%%HiResBoundingBox: 0 0 ");
    ASSERT_NE(at, std::string::npos);
    double psWidth = 0, psHeight = 0;
    ASSERT_EQ(std::sscanf(box.c_str() + at, "%%%%HiResBoundingBox: 0 0 %lf %lf", &psWidth, &psHeight), 2);
    EXPECT_EQ(psWidth, width) << c.width;
    EXPECT_EQ(psHeight, height) << c.width;
  }
}

// Window 140 x 100 on a page of 1185 x 846 dots at 150 dots per inch,
// rendered at 150 pixels per inch: a pixel is a dot, rows counted from
// the top.
constexpr double kSx = 1185 / 140.0, kSy = 8.46;
double column(double x) { return x * kSx; }
double row(double y) { return 846 - y * kSy; }
int pixel(double v) { return static_cast<int>(std::floor(v)); }

TEST(PdfPage, RenderedFrameMarkAndText) {
  expect_tools();
  PdfPage page;
  const std::string path = temp_directory("qarto-pdf") + "/drawing.pdf";
  ASSERT_TRUE(page.begin_page(1185, 846, 1));
  page.set_window(0, 0, 140, 100);
  // A frame from (20, 20) to (120, 80).
  page.move_to(20, 20);
  page.line_to(120, 20);
  page.line_to(120, 80);
  page.line_to(20, 80);
  page.line_to(20, 20);
  // A mark of two crossing lines at (50, 50), 0.8 x 10/9 window units.
  const double a = 0.4, b = 5.0 / 9.0;
  page.move_to(50 - a, 50 + b);
  page.line_to(50 + a, 50 - b);
  page.move_to(50 + a, 50 + b);
  page.line_to(50 - a, 50 - b);
  // Text set by its anchors; the cases' ink is worked out below.
  struct TextCase {
    TextAnchor anchor;
    bool upward;
    double x, y;
  } texts[] = {
      {TextAnchor::TopCentre, false, 70, 70},
      {TextAnchor::MiddleRight, false, 110, 40},
      {TextAnchor::MiddleLeft, false, 80, 30},
      {TextAnchor::TopCentre, true, 30, 50},
  };
  for (const TextCase& t : texts) page.write_text(anchored("HH", t.x, t.y, t.anchor, t.upward));
  ASSERT_TRUE(page.end_page(path));

  RgbImage image;
  std::string why;
  ASSERT_TRUE(render_pdf(path, 150, image, why)) << why;
  ASSERT_EQ(image.width, 1185);
  ASSERT_EQ(image.height, 846);

  // White wherever nothing is drawn: the corners and the middle of the
  // frame's empty right part.
  for (const auto& [x, y] : {std::pair{2, 2}, {1182, 2}, {2, 843}, {1182, 843}, {pixel(column(100)), pixel(row(60))}}) {
    EXPECT_TRUE(is_white(pixel_at(image, x, y))) << x << " " << y;
  }

  // The frame's edges, each sampled along its length, with white a few
  // pixels to either side.
  for (int k = 1; k <= 9; ++k) {
    const double x = 20 + 10 * k, y = 20 + 6 * k;
    for (const auto& [cx, cy, dx, dy] : {std::tuple{column(x), row(20), 0, 1}, {column(x), row(80), 0, 1},
                                         {column(20), row(y), 1, 0}, {column(120), row(y), 1, 0}}) {
      EXPECT_TRUE(ink_near(image, pixel(cx), pixel(cy), 1)) << cx << " " << cy;
      EXPECT_TRUE(is_white(pixel_at(image, pixel(cx) + 4 * dx, pixel(cy) + 4 * dy))) << cx << " " << cy;
      EXPECT_TRUE(is_white(pixel_at(image, pixel(cx) - 4 * dx, pixel(cy) - 4 * dy))) << cx << " " << cy;
    }
  }

  // The mark's ink: at its centre, and no wider or taller than its lines.
  EXPECT_TRUE(ink_near(image, pixel(column(50)), pixel(row(50)), 1));
  InkBox mark;
  ASSERT_TRUE(ink_box(image, pixel(column(48)), pixel(row(52)), pixel(column(52)), pixel(row(48)), mark));
  EXPECT_NEAR(mark.left, column(50 - a), 1.5);
  EXPECT_NEAR(mark.right + 1, column(50 + a), 1.5);
  EXPECT_NEAR(mark.top, row(50 + b), 1.5);
  EXPECT_NEAR(mark.bottom + 1, row(50 - b), 1.5);

  // "HH" in Helvetica at 10 points, 20.83 dots: H advances 722 thousandths
  // of the size, its ink from 83 to 644 and from the baseline up to 729
  // (the metrics of the URW font that stands in for Helvetica).  The text
  // is 2 x 722 long; the baseline lies 0.75 of the size below the top and
  // 0.35 below the middle, measured in window units.
  const double size = 10 * 150 / 72.0;
  const double w = 1.444 * size / kSx, h = size / kSy;
  for (const TextCase& t : texts) {
    const double along = t.anchor == TextAnchor::TopCentre ? w / 2 : t.anchor == TextAnchor::MiddleRight ? w : 0;
    const double across = t.anchor == TextAnchor::TopCentre ? 0.75 * h : 0.35 * h;
    // The baseline's start in pixels, and the ink's box around it.
    double left, right, top, bottom;
    if (!t.upward) {
      const double x = column(t.x - along), y = row(t.y - across);
      left = x + 0.083 * size, right = x + 1.366 * size;
      top = y - 0.729 * size, bottom = y;
    } else {
      // Turned a quarter to the left: the text runs up, its top faces left.
      const double x = column(t.x + across), y = row(t.y - along);
      left = x - 0.729 * size, right = x;
      top = y - 1.366 * size, bottom = y - 0.083 * size;
    }
    InkBox ink;
    ASSERT_TRUE(ink_box(image, pixel(left) - 8, pixel(top) - 8, pixel(right) + 8, pixel(bottom) + 8, ink))
        << static_cast<int>(t.anchor) << " " << t.upward;
    // A box's far edges are the last inked pixels, whose far sides lie one on.
    EXPECT_NEAR(ink.left, left, 2) << static_cast<int>(t.anchor) << " " << t.upward;
    EXPECT_NEAR(ink.right + 1, right, 2) << static_cast<int>(t.anchor) << " " << t.upward;
    EXPECT_NEAR(ink.top, top, 2) << static_cast<int>(t.anchor) << " " << t.upward;
    EXPECT_NEAR(ink.bottom + 1, bottom, 2) << static_cast<int>(t.anchor) << " " << t.upward;
  }
}

}  // namespace
