// plot_drawing_test.cpp - whole analyses from tests/fixtures/plot drawing
// every kind of plot; the pictures are read back and checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "lang/symbols.h"
#include "plot/draw_plots.h"
#include "plot/plot_engine.h"
#include "plot/plot_scores_reference.h"
#include "plot/svg_check.h"
#include "app/computation.h"
#include "support/analysis_runner.h"

namespace {

// The trailing slash matters, because fixture() joins a file name straight onto this string.
const std::string kFixtures = std::string(QARTO_FIXTURES) + "/plot/";
// Reached from the fixture directory by going two levels up; SetUp exports it as QARTO so that a
// run does not depend on the caller's environment.
const std::string kShare = std::string(QARTO_FIXTURES) + "/../../share";

// The screen look's colours, in which most of these tests look at the
// pictures: the standard palette on black.
const char* const kCurve = "#55FF55";    // colour 10
const char* const kSeries = "#5555FF";   // colour 9
// Residual lines in function plots, and the reference line y = x in the normal probability plot.
const char* const kRed = "#FF5555";      // colour 12
const char* const kGrid = "#555555";     // colour 8
// Shared by the tick labels, the axis titles, the frame edges and the zero line of a residual
// plot, so a search by this colour finds several kinds of line.
const char* const kAxes = "#00AAAA";     // colour 3
const char* const kTitle = "#AAAAAA";    // colour 7

// The observations of the oxygen demand fixtures (y, x).
const double kDemand[][2] = {{109, 1}, {149, 2}, {149, 3}, {191, 5}, {213, 7}, {224, 10}};

// Gives each test the same surroundings, the share directory under QARTO and the screen look, and
// puts back what was there before. The saved copies live in the fixture object, so a test body may
// change the variables again, as the paper test does, and TearDown still restores the original
// values.
class PlotDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    // getenv returns a pointer into the environment that a later setenv may invalidate, so the
    // value is copied into a string before the variable is overwritten.
    const char* value = std::getenv("QARTO");
    // A separate flag is needed because an unset variable and one set to an empty string are
    // different states, and savedQarto is empty in both.
    hadQarto = value != nullptr;
    if (hadQarto) savedQarto = value;
    ::setenv("QARTO", kShare.c_str(), 1);
    // This list is a global of the program, not part of the environment, so it is saved by copying
    // the whole vector.
    savedFallbacks = fontFallbackDirectories;
    const char* style = std::getenv("QARTO_PLOT_STYLE");
    hadStyle = style != nullptr;
    if (hadStyle) savedStyle = style;
    ::setenv("QARTO_PLOT_STYLE", "screen", 1);
  }
  void TearDown() override {
    // A variable that was absent is removed again; setting it to an empty string would leave it
    // present for the tests that follow. gtest also calls TearDown after a failed ASSERT, so the
    // restoring does not depend on the test's outcome.
    if (hadQarto) ::setenv("QARTO", savedQarto.c_str(), 1);
    else ::unsetenv("QARTO");
    fontFallbackDirectories = savedFallbacks;
    if (hadStyle) ::setenv("QARTO_PLOT_STYLE", savedStyle.c_str(), 1);
    else ::unsetenv("QARTO_PLOT_STYLE");
  }
  bool hadQarto = false, hadStyle = false;
  std::string savedQarto, savedStyle;
  std::vector<std::string> savedFallbacks;
};

std::string fixture(const std::string& name) { return read_file(kFixtures + name); }

// Runs one analysis from source text. The plot state is global and some tests run two analyses,
// each expected to number its pictures from test-1, so reset_plots has to come before
// run_analysis.
RunOutput run_source(const std::string& source, const ExtraFiles& extra = {}) {
  reset_plots();
  return run_analysis(source, extra);
}

RunOutput run_fixture(const std::string& name, const ExtraFiles& extra = {}) {
  return run_source(fixture(name), extra);
}

// Counts the entries directly in the run's directory by extension, which is given with its dot.
// Subdirectories are not searched, but a directory whose own name ends in the extension would be
// counted.
int picture_count(const RunOutput& run, const char* extension = ".svg") {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(run.directory)) {
    if (entry.path().extension() == extension) ++count;
  }
  return count;
}

// Loads picture test-N.svg and checks what holds for each picture here: it exists, is well-formed
// XML, measures 640 by 480 and has the look's background. These are EXPECTs because gtest's ASSERT
// macros cannot be used in a function that returns a value; after a failure the caller still gets
// a picture, and its own ASSERTs on sizes must guard any indexing.
SvgPicture picture(const RunOutput& run, int number, const char* background = "#000000") {
  const std::string path = run.directory + "/test-" + std::to_string(number) + ".svg";
  EXPECT_TRUE(file_exists(path)) << path;
  const std::string text = read_file(path);
  std::string why;
  EXPECT_TRUE(well_formed_xml(text, &why)) << path << ": " << why;
  const SvgPicture p = read_svg(text);
  EXPECT_EQ(p.width, "640");
  EXPECT_EQ(p.height, "480");
  EXPECT_EQ(p.background, background);
  return p;
}

// In a run without plots this is the number of calls to the iteration display, which the iteration
// tests use to work out how many pictures to expect.
int iteration_lines(const std::string& listing) { return count_of(listing, "  Iteration "); }

// Reads the symbol as the latest run left it, so it must be called after the run whose estimates
// are wanted. The name has to be one that the analysis defines, since the result of find_symbol is
// dereferenced at once.
double parameter(const char* name) { return find_symbol(name)->value; }

// A frame laid out and centred by hand from the layout rules for one fixture.
struct Frame {
  // The tests fill this by position, so the order of the members matters. The scales are window
  // units per data unit: one axis interval is 20 units long, so a step of 2 gives a scale of 10
  // and a step of 60 gives 1/3.
  double left, bottom, xMin, xScale, yMin, yScale;
  // Goes from data to window units and then to pixels. With the frame {26.45, 21, 0, 10, 60, 1/3}
  // the observation x = 1, y = 109 falls at 36.45 across and 49 / 3 + 21 = 37.33 up, before
  // window_to_pixels.
  SvgPoint at(double x, double y) const {
    return window_to_pixels((x - xMin) * xScale + left, (y - yMin) * yScale + bottom);
  }
};

// Compares pixel positions, each coordinate on its own, to about a hundredth of a pixel. EXPECT
// lets a loop over many points go on, and the text tells which of them was off.
void expect_at(const SvgPoint& actual, const SvgPoint& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 0.011) << what;
  EXPECT_NEAR(actual.y, expected.y, 0.011) << what;
}

bool has_text(const SvgPicture& p, const std::string& text) { return !texts_equal(p, text).empty(); }

// Adds up comparisons that count as 0 or 1. Asking for the title colour shows whether any title
// was drawn, whatever its wording.
int texts_in(const SvgPicture& p, const std::string& colour) {
  int n = 0;
  for (const SvgText& t : p.texts) n += t.fill == colour;
  return n;
}

// Correlation printed in the listing, or NaN.
double listed_correlation(const std::string& listing) {
  const std::string key = "Correlation between residuals and normal distribution = ";
  const std::size_t at = listing.find(key);
  // atof stops at the first character that is not part of a number, so the rest of the listing
  // after the value does no harm. NaN keeps a missing line apart from a correlation of 0.
  return at == std::string::npos ? std::nan("") : std::atof(listing.c_str() + at + key.size());
}

// Observed minus predicted values of the last run.
std::vector<double> residuals(int n) {
  // Reads the global computation, so it must be called before another run replaces it, and n may
  // not exceed the number of observations of that run.
  std::vector<double> r;
  for (int i = 0; i < n; ++i) r.push_back(computation.observedValues[i] - computation.predictedValues[i]);
  return r;
}

// PLOT with its defaults.  The curve spans [1, 10] and its values run from
// about 90 to 214, the observations to 224: y from 60 to 240 in steps of 60
// (6 minor divisions), x from 0 to 10 in steps of 2 (4 minor divisions);
// with the title and both axis titles the frame is centred at left 26.45
// and bottom 21.
TEST_F(PlotDrawing, FunctionPlot) {
  const RunOutput run = run_fixture("function.qvf");
  // Ends the test at once when the analysis fails, with its screen output as the message, since
  // the later checks need its picture and its estimates.
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  EXPECT_EQ(picture_count(run), 1);
  EXPECT_NE(run.screen.find("Beginning computations for plot.\n"), std::string::npos);
  EXPECT_NE(run.screen.find("Plot written to test-1.svg\n"), std::string::npos);
  const SvgPicture p = picture(run, 1);
  // The scales follow from the steps named above: 20 / 2 = 10 across and 20 / 60 = 1/3 upwards.
  const Frame frame{26.45, 21.0, 0, 10, 60, 1.0 / 3};
  const double b1 = parameter("b1"), b2 = parameter("b2");

  const std::vector<SvgLine> curve = plain_lines(p, kCurve);
  ASSERT_EQ(curve.size(), 1u);
  ASSERT_EQ(curve[0].points.size(), 200u);
  for (int c = 0; c < 200; ++c) {
    // 200 points make 199 equal steps over a span of 9, so c = 0 gives x = 1 and c = 199 gives
    // exactly the upper end, 10.
    const double x = 1 + c * 9.0 / 199;
    expect_at(curve[0].points[static_cast<std::size_t>(c)], frame.at(x, b1 * (1 - std::exp(-b2 * x))),
              "curve point " + std::to_string(c));
  }
  const std::vector<SvgPoint> marks = x_marks(p, kSeries);
  ASSERT_EQ(marks.size(), 6u);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    // The table holds y first, so the indices are swapped here to pass x before y.
    expect_at(marks[i], frame.at(kDemand[i][1], kDemand[i][0]), "mark " + std::to_string(i));
  }
  // A dashed grid line at every minor division: 3 * 6 + 1 across, 5 * 4 + 1 down.
  const std::vector<SvgLine> grid = plain_lines(p, kGrid);
  // 19 lines across and 21 down make 40, the lines on the frame's edges included.
  EXPECT_EQ(grid.size(), 40u);
  for (const SvgLine& line : grid) EXPECT_TRUE(line.dashed);
  // Without the RESIDUAL option nothing may be drawn in the colour of the residual lines.
  EXPECT_TRUE(plain_lines(p, kRed).empty());

  ASSERT_EQ(texts_equal(p, "Oxygen demand").size(), 1u);
  EXPECT_EQ(texts_equal(p, "Oxygen demand")[0].fill, kTitle);
  // The title's middle on the frame's, 26.45 + 100 / 2, not the window's.
  EXPECT_NEAR(texts_equal(p, "Oxygen demand")[0].x, window_to_pixels(76.45, 0).x, 0.006);
  EXPECT_EQ(texts_equal(p, "Oxygen demand")[0].anchor, "middle");
  EXPECT_EQ(p.title, "Oxygen demand");
  EXPECT_EQ(p.description, "Function plot: the fitted curve of y against x, with the observations.");
  // Each label must occur exactly once: six ticks across, four more upwards from 60 to 240, and
  // the horizontal axis title.
  for (const char* label : {"0", "2", "4", "6", "8", "10", "60", "120", "180", "240", "x"}) {
    ASSERT_EQ(texts_equal(p, label).size(), 1u) << label;
    EXPECT_EQ(texts_equal(p, label)[0].fill, kAxes) << label;
  }
  // A one-letter vertical axis title is written horizontally.
  ASSERT_EQ(texts_equal(p, "y").size(), 1u);
  EXPECT_FALSE(texts_equal(p, "y")[0].upward);
}

// DOMAIN 2 to 8, RESIDUAL, NOGRID and axis titles of its own: x from 2 to 8
// by 1, y from 120 to 240 by 40; the frame is centred at left 16.45, bottom 21.
TEST_F(PlotDrawing, FunctionPlotOverADomain) {
  const RunOutput run = run_fixture("function-domain.qvf");
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  const SvgPicture p = picture(run, 1);
  // One unit of x is a whole interval of 20 here, and 20 / 40 = 0.5 window units stand for one
  // unit of y.
  const Frame frame{16.45, 21.0, 2, 20, 120, 0.5};
  const double b1 = parameter("b1"), b2 = parameter("b2");
  const auto model = [&](double x) { return b1 * (1 - std::exp(-b2 * x)); };

  const std::vector<SvgLine> curve = plain_lines(p, kCurve);
  ASSERT_EQ(curve.size(), 1u);
  ASSERT_EQ(curve[0].points.size(), 200u);
  // The curve must fill the domain itself, 2 to 8, and not the range of the observations, 1 to 10.
  expect_at(curve[0].points.front(), frame.at(2, model(2)), "first curve point");
  expect_at(curve[0].points.back(), frame.at(8, model(8)), "last curve point");

  // Observations at x = 2, 3, 5 and 7 lie in the domain.
  const std::vector<SvgPoint> marks = x_marks(p, kSeries);
  ASSERT_EQ(marks.size(), 4u);
  std::size_t expectedLines = 0;
  // i walks through the observations and k through the marks drawn. They part company at the first
  // observation, x = 1, which lies outside the domain and has no mark.
  for (std::size_t i = 0, k = 0; i < 6; ++i) {
    const double x = kDemand[i][1], y = kDemand[i][0];
    // Both bounds belong to the domain, so the observation at x = 2 stays; those at 1 and 10 drop
    // out, which leaves the four marks.
    if (x < 2 || x > 8) continue;
    expect_at(marks[k++], frame.at(x, y), "mark at x = " + std::to_string(x));
    // The distance from mark to curve is turned into window units by the scale 0.5. A residual
    // line leaves 0.2 free at each end, so one is expected only above 0.4, that is for a residual
    // of more than 0.8 in y.
    if (std::fabs((y - model(x)) * 0.5) > 0.4) ++expectedLines;
  }
  // Residual lines: dashed, vertical at a mark, from 0.2 off the mark to 0.2 short of the curve.
  const std::vector<SvgLine> lines = plain_lines(p, kRed);
  EXPECT_EQ(lines.size(), expectedLines);
  for (const SvgLine& line : lines) {
    ASSERT_EQ(line.points.size(), 2u);
    EXPECT_TRUE(line.dashed);
    // Both ends must have the very same x, so the line is exactly vertical; the comparison with a
    // mark below allows for a small difference.
    EXPECT_EQ(line.points[0].x, line.points[1].x);
    bool atMark = false;
    for (const SvgPoint& m : marks) atMark = atMark || std::fabs(m.x - line.points[0].x) < 0.011;
    EXPECT_TRUE(atMark);
  }
  EXPECT_TRUE(plain_lines(p, kGrid).empty());
  ASSERT_EQ(texts_equal(p, "Days").size(), 1u);
  EXPECT_FALSE(texts_equal(p, "Days")[0].upward);
  ASSERT_EQ(texts_equal(p, "Demand").size(), 1u);
  EXPECT_TRUE(texts_equal(p, "Demand")[0].upward);
  // The title Days takes the place of the variable's name, which would otherwise label the axis.
  EXPECT_FALSE(has_text(p, "x"));
}

// The same plot in the paper look, the default: white, black text, marks
// 7 pixels across at the observations, the curve 2 pixels wide and solid
// residual lines; the frame and everything's place are the screen's.
TEST_F(PlotDrawing, FunctionPlotOnPaper) {
  ::unsetenv("QARTO_PLOT_STYLE");
  const RunOutput run = run_fixture("function-domain.qvf");
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  const SvgPicture p = picture(run, 1, "#FFFFFF");
  const Frame frame{16.45, 21.0, 2, 20, 120, 0.5};
  const double b1 = parameter("b1"), b2 = parameter("b2");
  const auto model = [&](double x) { return b1 * (1 - std::exp(-b2 * x)); };
  const char* const observations = "#0B3D91";
  const char* const curveColour = "#C8501E";
  const char* const residualColour = "#999999";

  // Marks on paper differ in size from the screen's, so the picture helpers are given the paper
  // half size instead of their defaults, here and in the calls to plain_lines below.
  const std::vector<SvgPoint> marks = x_marks(p, observations, PAPER_MARK_HALF, PAPER_MARK_HALF);
  ASSERT_EQ(marks.size(), 4u);
  std::size_t expectedLines = 0;
  for (std::size_t i = 0, k = 0; i < 6; ++i) {
    const double x = kDemand[i][1], y = kDemand[i][0];
    if (x < 2 || x > 8) continue;
    expect_at(marks[k++], frame.at(x, y), "mark at x = " + std::to_string(x));
    // The same rule as on the screen, because the frame and its scale are unchanged: only a gap
    // above 0.4 window units leaves room for a line.
    if (std::fabs((y - model(x)) * 0.5) > 0.4) ++expectedLines;
  }
  for (const SvgLine& line : p.lines) {
    if (line.stroke == observations) {
      EXPECT_EQ(line.width, 1.5);
    }
  }
  const std::vector<SvgLine> curve = plain_lines(p, curveColour, PAPER_MARK_HALF, PAPER_MARK_HALF);
  ASSERT_EQ(curve.size(), 1u);
  ASSERT_EQ(curve[0].points.size(), 200u);
  EXPECT_EQ(curve[0].width, 2);
  expect_at(curve[0].points.front(), frame.at(2, model(2)), "first curve point");
  expect_at(curve[0].points.back(), frame.at(8, model(8)), "last curve point");
  // This local name hides the function residuals() for the rest of the test.
  const std::vector<SvgLine> residuals = plain_lines(p, residualColour, PAPER_MARK_HALF, PAPER_MARK_HALF);
  EXPECT_EQ(residuals.size(), expectedLines);
  for (const SvgLine& line : residuals) {
    EXPECT_FALSE(line.dashed);
    EXPECT_EQ(line.width, 1.25);
  }
  for (const SvgText& t : p.texts) EXPECT_EQ(t.fill, "#000000") << t.text;
  ASSERT_EQ(texts_equal(p, "Oxygen demand").size(), 1u);
  // The frame is six intervals of 20 units wide, so its middle lies 60 to the right of its left
  // edge, at 76.45.
  EXPECT_NEAR(texts_equal(p, "Oxygen demand")[0].x, window_to_pixels(16.45 + 60, 0).x, 0.006);
  EXPECT_EQ(p.description,
            "Function plot: the fitted curve of y against x, with the observations and a line from each to the "
            "curve.");
}

TEST_F(PlotDrawing, ScatterPlotConnectedWithoutMarksOrTitle) {
  const RunOutput run = run_fixture("scatter.qvf");
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  const SvgPicture p = picture(run, 1);
  EXPECT_TRUE(x_marks(p, kSeries).empty());
  const std::vector<SvgLine> lines = plain_lines(p, kSeries);
  // Without marks the whole series is one line through six points; the test of two series below
  // shows that marks split it into separate pieces.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].points.size(), 6u);
  // Joined in observation order: x grows along the line.
  for (std::size_t k = 1; k < lines[0].points.size(); ++k) EXPECT_GT(lines[0].points[k].x, lines[0].points[k - 1].x);
  // Checked by colour as well as by wording, so that a title with other text would be noticed too.
  EXPECT_EQ(texts_in(p, kTitle), 0);
  EXPECT_FALSE(has_text(p, "Oxygen demand"));
}

TEST_F(PlotDrawing, ScatterPlotOfTwoSeriesOverADomain) {
  const RunOutput run = run_fixture("scatter-two.qvf");
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  const SvgPicture p = picture(run, 1);
  // x = 3 ... 10 lie in the domain: eight observations in each series.
  EXPECT_EQ(x_marks(p, kSeries).size(), 8u);
  // The first series has marks only, and nothing may join them.
  EXPECT_TRUE(plain_lines(p, kSeries).empty());
  const std::vector<SvgPoint> triangles = triangle_marks(p, kCurve);
  EXPECT_EQ(triangles.size(), 8u);
  const std::vector<SvgLine> joins = plain_lines(p, kCurve);
  // Eight marks have seven gaps. Each join is a line of its own with two points, and it runs from
  // one triangle's position to the next without the space that residual lines leave at a mark.
  ASSERT_EQ(joins.size(), 7u);
  for (std::size_t k = 0; k < joins.size(); ++k) {
    ASSERT_EQ(joins[k].points.size(), 2u);
    expect_at(joins[k].points[0], triangles[k], "join start");
    expect_at(joins[k].points[1], triangles[k + 1], "join end");
  }
  EXPECT_TRUE(has_text(p, "Observed and predicted"));
}

TEST_F(PlotDrawing, PlotOfAComputedVariableBecomesAScatterPlot) {
  const RunOutput run = run_fixture("computed.qvf");
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  EXPECT_NE(run.screen.find("--> Warning: Converting PLOT to SPLOT with CONNECT2 and NOMARK2 options.\n"),
            std::string::npos);
  const SvgPicture p = picture(run, 1);
  // The observed values become the first series, marks without lines, and the computed ones the
  // second, a single line through 12 points with no triangles.
  EXPECT_EQ(x_marks(p, kSeries).size(), 12u);
  EXPECT_TRUE(triangle_marks(p, kCurve).empty());
  const std::vector<SvgLine> predicted = plain_lines(p, kCurve);
  ASSERT_EQ(predicted.size(), 1u);
  EXPECT_EQ(predicted[0].points.size(), 12u);
  EXPECT_TRUE(has_text(p, "w"));
}

TEST_F(PlotDrawing, ResidualPlots) {
  const RunOutput run = run_fixture("residual.qvf");
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  EXPECT_EQ(picture_count(run), 2);
  // If the first message were missing, find would give npos, the largest value, and the comparison
  // would fail. A missing second message would pass here, but picture(run, 2) below needs the
  // second file.
  EXPECT_LT(run.screen.find("Plot written to test-1.svg\n"), run.screen.find("Plot written to test-2.svg\n"));

  const SvgPicture first = picture(run, 1);
  EXPECT_EQ(x_marks(first, kSeries).size(), 12u);
  // The characters <, > and & have a meaning of their own in XML, so finding the plain text again
  // shows that the title survives being written and read back.
  EXPECT_TRUE(has_text(first, "Residuals < 0 & > 0"));
  ASSERT_EQ(texts_equal(first, "Residual").size(), 1u);
  EXPECT_TRUE(texts_equal(first, "Residual")[0].upward);
  // The zero line: a horizontal line in the axis colour between the frame's
  // bottom and top edges.
  std::vector<double> across;
  for (const SvgLine& line : plain_lines(first, kAxes)) {
    // Picks out long horizontal lines drawn from left to right; the limit of 100 pixels leaves out
    // short strokes such as tick marks.
    if (line.points.size() == 2 && line.points[0].y == line.points[1].y &&
        line.points[1].x - line.points[0].x > 100) {
      across.push_back(line.points[0].y);
    }
  }
  // The three are the frame's two edges and the zero line. After sorting by height the zero line
  // must be the middle one, more than 10 pixels from either edge, so that it cannot be mistaken
  // for an edge drawn twice.
  ASSERT_EQ(across.size(), 3u);
  std::sort(across.begin(), across.end());
  EXPECT_GT(across[1], across[0] + 10);
  EXPECT_LT(across[1], across[2] - 10);

  // No observation in the domain: no marks, and the vertical axis from -1 to 1.
  const SvgPicture second = picture(run, 2);
  EXPECT_TRUE(x_marks(second, kSeries).empty());
  for (const char* label : {"-1", "0", "1", "100", "200", "x"}) EXPECT_TRUE(has_text(second, label)) << label;
  EXPECT_FALSE(has_text(second, "Residual"));
}

// Compares the printed correlation with one worked out separately from the residuals. A failed
// ASSERT in here leaves only this helper, and the calling test carries on.
void expect_correlation_matches(const RunOutput& run, int observations) {
  const double listed = listed_correlation(run.listing);
  ASSERT_FALSE(std::isnan(listed)) << run.listing;
  const double independent = reference_normal_correlation(residuals(observations));
  // The listing shows three decimals, so rounding alone may move the value by half a unit of the
  // last one, 0.0005; the tiny extra allows for floating-point error at that limit.
  EXPECT_NEAR(listed, independent, 0.0005 + 1e-12);
}

TEST_F(PlotDrawing, NormalProbabilityPlot) {
  const RunOutput run = run_fixture("normal.qvf");
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  expect_correlation_matches(run, 12);
  const SvgPicture p = picture(run, 1);
  const std::string key = "Correlation between residuals and normal distribution = ";
  // Five characters hold a value such as 0.987. The digits are taken from the listing as text, so
  // the title has to show exactly the same ones.
  const std::string listed = run.listing.substr(run.listing.find(key) + key.size(), 5);
  ASSERT_EQ(texts_equal(p, "Normal probability plot of residuals (r=" + listed + ")").size(), 1u) << listed;

  // Marks at (expected, actual) residual pairs in ascending order, and the reference line y = x.
  const std::vector<double> r = residuals(12);
  std::vector<double> sorted = r;
  std::sort(sorted.begin(), sorted.end());
  const double s = reference_residual_scale(r, 2);
  const std::vector<SvgPoint> marks = x_marks(p, kSeries);
  ASSERT_EQ(marks.size(), 12u);
  // Unlike the function plots, this test takes the frame from the program's own plotFrame as the
  // run left it. It therefore checks where marks lie within the frame, not the layout itself, and
  // must read it before another plot is drawn.
  const Frame frame{plotFrame.left, plotFrame.bottom, plotFrame.xMin, plotFrame.xScale, plotFrame.yMin,
                    plotFrame.yScale};
  for (int i = 0; i < 12; ++i) {
    // The plotting position of the i-th smallest of n residuals is (i - 0.375) / (n + 0.25), with
    // i counted from 1. For n = 12 it runs from 0.625 / 12.25 = 0.051 to 11.625 / 12.25 = 0.949.
    const double e = reference_normal_quantile((i + 1 - 0.375) / 12.25) * s;
    expect_at(marks[static_cast<std::size_t>(i)], frame.at(e, sorted[static_cast<std::size_t>(i)]),
              "mark " + std::to_string(i));
  }
  const std::vector<SvgLine> reference = plain_lines(p, kRed);
  ASSERT_EQ(reference.size(), 1u);
  ASSERT_EQ(reference[0].points.size(), 2u);
  // The first and last plotting positions add up to 1, so their normal quantiles differ only in
  // sign, and -e0 is the largest expected residual. The line thus spans the expected values from
  // end to end.
  const double e0 = reference_normal_quantile(0.625 / 12.25) * s;
  expect_at(reference[0].points[0], frame.at(e0, e0), "reference line start");
  expect_at(reference[0].points[1], frame.at(-e0, -e0), "reference line end");
  EXPECT_TRUE(plain_lines(p, kGrid).empty());
  EXPECT_TRUE(has_text(p, "Expected residuals"));
  ASSERT_EQ(texts_equal(p, "Actual residuals").size(), 1u);
  EXPECT_TRUE(texts_equal(p, "Actual residuals")[0].upward);
}

TEST_F(PlotDrawing, NormalProbabilityPlotWithoutTitleOnAGrid) {
  const RunOutput run = run_fixture("normal-notitle.qvf");
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  expect_correlation_matches(run, 12);
  const SvgPicture p = picture(run, 1);
  EXPECT_EQ(texts_in(p, kTitle), 0);
  EXPECT_FALSE(plain_lines(p, kGrid).empty());
}

TEST_F(PlotDrawing, EqualResidualsStillDrawTheNormalPlot) {
  const RunOutput run = run_fixture("equal-residuals.qvf");
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  // Equal residuals have no spread, so the usual quotient for a correlation would be 0 / 0; what
  // is wanted is a printed 0.000 and a picture with its marks.
  EXPECT_NE(run.listing.find("Correlation between residuals and normal distribution = 0.000\n"), std::string::npos);
  const SvgPicture p = picture(run, 1);
  EXPECT_TRUE(has_text(p, "Normal probability plot of residuals (r=0.000)"));
  EXPECT_EQ(x_marks(p, kSeries).size(), 5u);
}

// Removes the first occurrence only and returns the text unchanged if there is none. The part must
// match the fixture's statement to the letter, or the run meant to be without plots would still
// draw them.
std::string without(std::string text, const std::string& part) {
  const std::size_t at = text.find(part);
  if (at != std::string::npos) text.erase(at, part.size());
  return text;
}

// The display is called at the start of every iteration and once at the
// end; a run without plots prints one line for each of those calls.
TEST_F(PlotDrawing, PlotsAfterEveryIteration) {
  const std::string source = fixture("iteration.qvf");
  const RunOutput plain = run_source(without(source, "PLOT ITERATION NOPAUSE;"));
  const int calls = iteration_lines(plain.listing);
  // With more than two calls the comparison covers real iterations, and a count of 0 cannot slip
  // through as a match.
  ASSERT_GT(calls, 2);
  const RunOutput run = run_source(source);
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  // The pictures replace the iteration lines in the listing, which is why the number of calls has
  // to come from the run without plots.
  EXPECT_EQ(iteration_lines(run.listing), 0);
  // One picture for each call and a final one: 5 calls would give test-1.svg to test-6.svg.
  ASSERT_EQ(picture_count(run), calls + 1);
  for (int k = 1; k <= calls + 1; ++k) {
    const SvgPicture p = picture(run, k);
    const std::vector<SvgLine> curve = plain_lines(p, kCurve);
    ASSERT_EQ(curve.size(), 1u) << k;
    EXPECT_EQ(curve[0].points.size(), 200u) << k;
    EXPECT_EQ(x_marks(p, kSeries).size(), 6u) << k;
  }
}

TEST_F(PlotDrawing, ParameterValuesBeforeEveryIterationPlot) {
  const std::string source = fixture("iteration-values.qvf");
  const RunOutput plain = run_source(without(source, "PLOT ITERATIONS VALUES;"));
  const int calls = iteration_lines(plain.listing);
  const RunOutput run = run_source(source);
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  EXPECT_EQ(picture_count(run), calls + 1);
  // The heading appears once for each call, so one time fewer than there are pictures.
  EXPECT_EQ(count_of(run.screen, "---  Current parameter values  ---"), calls);
  std::size_t at = 0;
  for (int k = 1; k <= calls; ++k) {
    // The search resumes from the last note found, so the messages must alternate in order: a
    // prompt, then the note of its picture, then the next prompt.
    at = run.screen.find("Press a key to display plot for this parameter set\n", at);
    ASSERT_NE(at, std::string::npos) << k;
    const std::size_t note = run.screen.find("Plot written to ", at);
    ASSERT_NE(note, std::string::npos);
    // rfind with position 0 tests for a prefix. The extension is part of it, so that number 1 does
    // not match test-12.svg, and 30 characters leave room for numbers of up to five digits.
    EXPECT_EQ(run.screen.substr(note, 30).rfind("Plot written to test-" + std::to_string(k) + ".svg", 0), 0u) << k;
    at = note;
  }
  // The final plot comes without the parameter values.
  EXPECT_NE(run.screen.find("Plot written to test-" + std::to_string(calls + 1) + ".svg\n", at), std::string::npos);
}

TEST_F(PlotDrawing, PrintedPlots) {
  const RunOutput run = run_fixture("print.qvf");
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  EXPECT_EQ(picture_count(run), 2);
  EXPECT_EQ(picture_count(run, ".ps"), 2);
  // For each plot the printed file is reported before the picture of the same number, and both
  // come before anything of the next plot.
  EXPECT_LT(run.screen.find("Plot written to test-1.ps\n"), run.screen.find("Plot written to test-1.svg\n"));
  EXPECT_LT(run.screen.find("Plot written to test-1.svg\n"), run.screen.find("Plot written to test-2.ps\n"));
  // WIDTH 8 at 150 dots per inch: 1200 dots, at most 1185; 1185 * 5 / 7 = 846.4.
  const std::string first = read_file(run.directory + "/test-1.ps");
  EXPECT_EQ(first.rfind("%!PS-Adobe-3.0\n", 0), 0u);
  // The height is cut to whole dots, not rounded: 846.4 gives 846, and further down 642.9 gives
  // 642.
  EXPECT_NE(first.find("% page of 1185 x 846 dots at 150 dots per inch\n"), std::string::npos);
  EXPECT_NE(first.find("(Oxygen demand) show"), std::string::npos);
  EXPECT_NE(first.find("[6.00 6.00] 0 setdash"), std::string::npos);  // the grid and the residual lines
  EXPECT_NE(first.find("showpage\n%%EOF\n"), std::string::npos);
  // 200 curve points: one move and 199 lines in a row after the last style change.
  EXPECT_GE(count_of(first, " lineto\n"), 199);
  const std::string second = read_file(run.directory + "/test-2.ps");
  // Parentheses delimit strings in PostScript, so the one in the title must be written with a
  // backslash before it.
  EXPECT_NE(second.find("(Normal probability plot of residuals \\(r="), std::string::npos);
  // Called for the checks it makes on the file; the returned picture is not needed.
  picture(run, 1);
  picture(run, 2);

  // PRESOLUTION 300 and WIDTH 3: 900 dots, 900 * 5 / 7 = 642.9.
  const RunOutput fine = run_fixture("print-300.qvf");
  ASSERT_EQ(fine.exitCode, 0) << fine.screen;
  EXPECT_NE(read_file(fine.directory + "/test-1.ps").find("% page of 900 x 642 dots at 300 dots per inch\n"),
            std::string::npos);
}

TEST_F(PlotDrawing, PictureThatCannotBeWritten) {
  // A directory in the picture's place.
  const RunOutput run = run_fixture("function.qvf", {{"test-1.svg/keep", ""}});
  ASSERT_EQ(run.exitCode, STATUS_OUTPUT_FAILED);
  EXPECT_NE(run.screen.find("Unable to write plot file test-1.svg\n"), std::string::npos);
  // The failure to write a picture changes the exit code but must not cost the user the results of
  // the analysis.
  EXPECT_NE(run.listing.find("Final Results"), std::string::npos);
}

}  // namespace
