// printed_pages_test.cpp - a printed plot writes its PDF page beside the
// PostScript page: the same size and drawing, a file qpdf accepts, and a
// rendering by pdftoppm with the frame and the marks at the observations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plot/draw_plots.h"
#include "plot/plot_engine.h"
#include "support/analysis_runner.h"
#include "support/pdf_tools.h"

namespace {

const std::string kFixtures = std::string(QARTO_FIXTURES) + "/plot/";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

int files_with(const std::string& directory, const std::string& extension) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().extension() == extension) ++count;
  }
  return count;
}

void expect_tools() {
  for (const char* program : {"qpdf", "pdfinfo", "pdftoppm"}) {
    ASSERT_TRUE(have_program(program)) << program << " is missing: scripts/test.sh installs qpdf and poppler-utils";
  }
}

// What a page draws, in the terms both page kinds share: "M x y" and
// "L x y" for the path, "S" for a stroke, "D ..." for a dash change and
// "T x y up (text)" for a text, all in dots.
std::vector<std::string> postscript_drawing(const std::string& page) {
  std::vector<std::string> drawing;
  std::size_t at = page.find("setfont\n");
  if (at == std::string::npos) return drawing;
  for (at += 8; at < page.size();) {
    std::size_t end = page.find('\n', at);
    if (end == std::string::npos) end = page.size();
    const std::string line = page.substr(at, end - at);
    at = end + 1;
    char x[32], y[32];
    const std::size_t space = line.rfind(' ');
    const std::string op = space == std::string::npos ? line : line.substr(space + 1);
    if ((op == "moveto" || op == "lineto") && std::sscanf(line.c_str(), "%31s %31s", x, y) == 2) {
      drawing.push_back((op == "moveto" ? "M " : "L ") + std::string(x) + " " + y);
    } else if (line == "stroke") {
      drawing.push_back("S");
    } else if (op == "setdash") {
      drawing.push_back("D " + line.substr(0, line.size() - 8));
    } else if (std::sscanf(line.c_str(), "gsave %31s %31s translate", x, y) == 2) {
      const std::size_t open = line.find(" 0 0 moveto (") + 12, close = line.rfind(") show");
      const bool upward = line.find(" 90 rotate") != std::string::npos;
      drawing.push_back("T " + std::string(x) + " " + y + (upward ? " up " : " ") + line.substr(open, close + 1 - open));
    }
  }
  return drawing;
}

std::vector<std::string> pdf_drawing(const std::string& pdf) {
  std::vector<std::string> drawing;
  char x[32], y[32];
  for (const std::string& operation : content_operations(content_stream(pdf))) {
    const std::size_t space = operation.rfind(' ');
    const std::string op = space == std::string::npos ? operation : operation.substr(space + 1);
    if ((op == "m" || op == "l") && std::sscanf(operation.c_str(), "%31s %31s", x, y) == 2) {
      drawing.push_back((op == "m" ? "M " : "L ") + std::string(x) + " " + y);
    } else if (op == "S") {
      drawing.push_back("S");
    } else if (op == "d") {
      drawing.push_back("D " + operation.substr(0, operation.size() - 2));
    } else if (op == "Tm") {
      char a[8], b[8], c[8], d[8];
      if (std::sscanf(operation.c_str(), "%7s %7s %7s %7s %31s %31s", a, b, c, d, x, y) == 6) {
        drawing.push_back("T " + std::string(x) + " " + y + (std::string(b) == "1" ? " up" : ""));
      }
    } else if (op == "Tj" && !drawing.empty()) {
      drawing.back() += " " + operation.substr(0, operation.size() - 3);
    }
  }
  return drawing;
}

TEST(PrintedPages, PdfBesideEveryPostScriptPage) {
  expect_tools();
  const RunOutput run = run_qarto_exe({"test.qvf"}, {{"test.qvf", read_file(kFixtures + "print.qvf")}});
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  EXPECT_EQ(files_with(run.directory, ".pdf"), 2);
  for (int k = 1; k <= 2; ++k) {
    const std::string n = std::to_string(k), stem = run.directory + "/test-" + n;
    // The note of each page, in the order they are written.
    EXPECT_NE(run.screen.find("Plot written to test-" + n + ".ps\nPlot written to test-" + n +
                              ".pdf\nPlot written to test-" + n + ".svg\n"),
              std::string::npos)
        << run.screen;
    const CommandResult check = qpdf_check(stem + ".pdf");
    EXPECT_EQ(check.status, 0) << check.output;
    const std::string pdf = read_file(stem + ".pdf"), postscript = read_file(stem + ".ps");
    std::string why;
    EXPECT_TRUE(xref_matches_objects(pdf, why)) << why;
    // WIDTH 8 at 150 dots per inch: 1185 x 846 dots, 568.8 x 406.08 points.
    double width = 0, height = 0;
    ASSERT_TRUE(pdfinfo_page_size(stem + ".pdf", width, height));
    EXPECT_NEAR(width, 1185 * 72 / 150.0, 0.005);
    EXPECT_NEAR(height, 846 * 72 / 150.0, 0.005);
    const std::size_t box = postscript.find("%%HiResBoundingBox: 0 0 ");
    ASSERT_NE(box, std::string::npos);
    double psWidth = 0, psHeight = 0;
    ASSERT_EQ(std::sscanf(postscript.c_str() + box, "%%%%HiResBoundingBox: 0 0 %lf %lf", &psWidth, &psHeight), 2);
    EXPECT_EQ(psWidth, width);
    EXPECT_EQ(psHeight, height);
    // The same lines and texts at the same dots as the PostScript page.
    const std::vector<std::string> drawn = pdf_drawing(pdf), printed = postscript_drawing(postscript);
    // Every tick label and title is a text; the frame, ticks and marks are lines.
    EXPECT_GT(std::count_if(drawn.begin(), drawn.end(), [](const std::string& d) { return d[0] == 'T'; }), 10);
    EXPECT_GT(std::count_if(drawn.begin(), drawn.end(), [](const std::string& d) { return d[0] == 'L'; }), 50);
    EXPECT_EQ(drawn, printed);
  }
}

// One page for every plot drawn after an iteration, numbered as the
// PostScript pages and the pictures are.
TEST(PrintedPages, OnePageForEveryIterationPlot) {
  expect_tools();
  const std::string source =
      replaced(read_file(kFixtures + "iteration.qvf"), "PLOT ITERATION NOPAUSE;", "PLOT ITERATION PRINT NOPAUSE;");
  const RunOutput run = run_qarto_exe({"test.qvf"}, {{"test.qvf", source}});
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  const int pictures = files_with(run.directory, ".svg");
  EXPECT_GT(pictures, 2);
  EXPECT_EQ(files_with(run.directory, ".ps"), pictures);
  EXPECT_EQ(files_with(run.directory, ".pdf"), pictures);
  for (int k = 1; k <= pictures; ++k) {
    const std::string name = "test-" + std::to_string(k) + ".pdf";
    EXPECT_NE(run.screen.find("Plot written to " + name + "\n"), std::string::npos) << name;
    EXPECT_EQ(qpdf_check(run.directory + "/" + name).status, 0) << name;
  }
}

TEST(PrintedPages, PageThatCannotBeWritten) {
  // A directory in the PDF page's place: the other files are written all the same.
  const RunOutput run = run_qarto_exe({"test.qvf"}, {{"test.qvf", read_file(kFixtures + "print.qvf")},
                                                     {"test-1.pdf/keep", ""}});
  EXPECT_NE(run.screen.find("Plot written to test-1.ps\nUnable to write plot file test-1.pdf\n"
                            "Plot written to test-1.svg\n"),
            std::string::npos)
      << run.screen;
  EXPECT_NE(run.screen.find("Plot written to test-2.pdf\n"), std::string::npos);
}

// The rendered page of a function plot: white, with the frame and a mark at
// every observation where the window's mapping onto the page puts them.
TEST(PrintedPages, RenderedPageShowsTheFrameAndTheObservations) {
  expect_tools();
  const char* saved = std::getenv("QARTO");
  const std::string savedQarto = saved != nullptr ? saved : "";
  ::setenv("QARTO", (std::string(QARTO_FIXTURES) + "/../../share").c_str(), 1);
  reset_plots();
  const RunOutput run = run_analysis(replaced(read_file(kFixtures + "print.qvf"), "NPLOT PRINT;", ""));
  if (saved != nullptr) ::setenv("QARTO", savedQarto.c_str(), 1);
  else ::unsetenv("QARTO");
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  RgbImage image;
  std::string why;
  ASSERT_TRUE(render_pdf(run.directory + "/test-1.pdf", 150, image, why)) << why;
  ASSERT_EQ(image.width, 1185);
  ASSERT_EQ(image.height, 846);
  // The window of 140 x 100 units over 1185 x 846 dots, a pixel a dot,
  // rows counted from the top.
  auto column = [](double x) { return static_cast<int>(std::floor(x * 1185 / 140)); };
  auto row = [](double y) { return static_cast<int>(std::floor(846 - y * 8.46)); };
  EXPECT_TRUE(is_white(pixel_at(image, 2, 2)));
  EXPECT_TRUE(is_white(pixel_at(image, 1182, 843)));
  const PlotFrame& f = plotFrame;
  for (const auto& [x, y] : {std::pair{f.left, f.bottom}, {f.right, f.bottom}, {f.left, f.top}, {f.right, f.top},
                             {(f.left + f.right) / 2, f.bottom}, {f.left, (f.bottom + f.top) / 2}}) {
    EXPECT_TRUE(ink_near(image, column(x), row(y), 1)) << x << " " << y;
  }
  const double demand[][2] = {{109, 1}, {149, 2}, {149, 3}, {191, 5}, {213, 7}, {224, 10}};
  for (const auto& [y, x] : demand) {
    EXPECT_TRUE(ink_near(image, column(window_x(x)), row(window_y(y)), 1)) << x << " " << y;
  }
}

}  // namespace
