// plot_engine.cpp - the fonts, the plot's devices, axis scales, the frame
// with its axes, grid and titles, marks and the end of a plot.
#include "plot/plot_engine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "exec/interpreter.h"
#include "exec/observations.h"
#include "base/file_identity.h"
#include "base/interrupt.h"
#include "base/run_settings.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/number_format.h"
#include "platform/pdf_page.h"
#include "platform/plot_style.h"
#include "platform/printer.h"
#include "platform/surface_list.h"
#include "plot/draw_plots.h"
#include "plot/picture_description.h"
#include "base/plot_request.h"
#include "base/messages.h"
#include "base/run_state.h"

PlotFrame plotFrame;

namespace {

const char* const TITLE_FONT = "t'helv'22w12b";
const char* const AXIS_FONT = "t'helv'h12w8b";
constexpr double MARK_HALF_WIDTH = 0.4;
constexpr double MARK_HALF_HEIGHT = 5.0 / 9.0;
constexpr double MAJOR_TICK = 2.0;
constexpr double MINOR_TICK = 1.0;
constexpr double LABEL_OFFSET = 2.4;
// The width estimate of a title character (1.3 CW).
constexpr double TITLE_CW = 2.275;

int plotNumber = 0;  // plots drawn in this run; the current one's files carry it

// The run's screen keeps its typefaces from plot to plot.
GraphicsScreen screen;
PrintedPage printedPage;
PdfPage pdfPage;  // the printed page again, as PDF
// What the current plot is drawn on.
SurfaceList plotSurfaces;

const double MULTIPLIERS[] = {1, 2, 3, 4, 5, 6, 8, 10, 20, 30, 40, 50, 60, 80, 100, 200, 300, 400, 500, 600, 800};
const std::int16_t MINOR_DIVISIONS[] = {5, 4, 3, 4, 5, 6, 4};  // by the multiplier's leading digit

double top_limit(const PlotRequest& request) {
  return WINDOW_HEIGHT - 0.5 * TH - (shows_title(request) ? 2 * TH : 0);
}

std::string without_leading_blanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first);
}

// A text with its top left corner at (x, y) by our estimate of its size, and
// with its anchor for a surface that measures the text itself.
void write_text(DrawSurface& surface, double x, double y, const std::string& text, bool upward, TextAnchor anchor,
                double anchorX, double anchorY) {
  surface.write_text({text, upward, x, y, anchorX, anchorY, anchor});
}

void draw_line(DrawSurface& surface, double x0, double y0, double x1, double y1) {
  surface.move_to(x0, y0);
  surface.line_to(x1, y1);
}

void draw_x_axis(DrawSurface& surface, const PlotRequest& request) {
  const PlotFrame& f = plotFrame;
  std::vector<double> ticks;
  for (int k = 0; k <= f.xIntervals; ++k) ticks.push_back(f.xMin + k * f.xStep);
  const TickFormat format = tick_format(ticks.data(), static_cast<int>(ticks.size()));
  if (!surface.select_font(AXIS_FONT)) return;
  select_colour(surface, COLOUR_AXES, STYLE_SOLID);
  const double xLen = TICK_INTERVAL * f.xIntervals, yLen = TICK_INTERVAL * f.yIntervals;
  if (f.yMin <= 0 && -f.yMin * f.yScale <= yLen) {
    draw_line(surface, f.left, window_y(0), f.left + xLen, window_y(0));
  }
  draw_line(surface, f.left, f.xAxisY, f.left + xLen, f.xAxisY);
  draw_line(surface, f.left, f.bottom + yLen, f.left + xLen, f.bottom + yLen);
  double previous = 0;
  for (int k = 0; k <= f.xIntervals; ++k) {
    const double xk = (ticks[static_cast<std::size_t>(k)] - f.xMin) * f.xScale + f.left;
    if (k > 0) {
      for (int m = 1; m < f.xMinor; ++m) {
        const double xm = previous + m * TICK_INTERVAL / f.xMinor;
        draw_line(surface, xm, f.xAxisY, xm, f.xAxisY - MINOR_TICK);
      }
    }
    draw_line(surface, xk, f.xAxisY, xk, f.xAxisY - MAJOR_TICK);
    // The label goes without the blanks that pad it to the format's width,
    // centred on its tick by the width of what is left.
    const std::string label = without_leading_blanks(tick_label(format, ticks[static_cast<std::size_t>(k)]));
    double width = static_cast<double>(label.size()) * CW;
    if (!label.empty() && label[0] == '-') width += 0.5 * CW;
    write_text(surface, xk + 0.3 * CW - width / 2, f.xAxisY - LABEL_OFFSET, label, false, TextAnchor::TopCentre,
               xk, f.xAxisY - LABEL_OFFSET);
    previous = xk;
  }
  const std::string title = shown_x_label(request);
  if (!title.empty()) {
    const double length = static_cast<double>(title.size());
    const double top = f.xAxisY - LABEL_OFFSET - TH;
    write_text(surface, f.left + xLen / 2 - 0.4 * length * CW, top, title, false, TextAnchor::TopCentre,
               f.left + xLen / 2, top);
  }
}

void draw_y_axis(DrawSurface& surface, const PlotRequest& request) {
  const PlotFrame& f = plotFrame;
  std::vector<double> ticks;
  for (int k = 0; k <= f.yIntervals; ++k) ticks.push_back(f.yMin + k * f.yStep);
  const TickFormat format = tick_format(ticks.data(), static_cast<int>(ticks.size()));
  if (!surface.select_font(AXIS_FONT)) return;
  select_colour(surface, COLOUR_AXES, STYLE_SOLID);
  const double xLen = TICK_INTERVAL * f.xIntervals, yLen = TICK_INTERVAL * f.yIntervals;
  if (f.xMin <= 0 && -f.xMin * f.xScale <= xLen) {
    draw_line(surface, window_x(0), f.bottom, window_x(0), f.bottom + yLen);
  }
  draw_line(surface, f.yAxisX, f.bottom, f.yAxisX, f.bottom + yLen);
  draw_line(surface, f.left + xLen, f.bottom, f.left + xLen, f.bottom + yLen);
  double previous = 0;
  for (int k = 0; k <= f.yIntervals; ++k) {
    const double yk = (ticks[static_cast<std::size_t>(k)] - f.yMin) * f.yScale + f.bottom;
    if (k > 0) {
      for (int m = 1; m < f.yMinor; ++m) {
        const double ym = previous + m * TICK_INTERVAL / f.yMinor;
        draw_line(surface, f.yAxisX, ym, f.yAxisX - MINOR_TICK, ym);
      }
    }
    draw_line(surface, f.yAxisX, yk, f.yAxisX - MAJOR_TICK, yk);
    // Without its padding blanks the label ends where the padded one would.
    const std::string label = without_leading_blanks(tick_label(format, ticks[static_cast<std::size_t>(k)]));
    write_text(surface, f.yAxisX - LABEL_OFFSET - static_cast<double>(label.size()) * CW, yk + 0.3 * TH, label,
               false, TextAnchor::MiddleRight, f.yAxisX - LABEL_OFFSET, yk);
    previous = yk;
  }
  const std::string title = shown_y_label(request);
  if (!title.empty()) {
    const double length = static_cast<double>(title.size());
    const double x = f.yAxisX - f.labelArea, mid = f.bottom + yLen / 2;
    if (title.size() > 1) {
      write_text(surface, x, mid - 0.35 * length * CW, title, true, TextAnchor::TopCentre, x, mid);
    } else {
      write_text(surface, x, mid + 0.4 * TH, title, false, TextAnchor::MiddleLeft, x, mid);
    }
  }
}

// Widens [lo, hi] to hold a value (the first found sets both); values that
// are not finite take no part.
void widen(double value, double& lo, double& hi, bool& found) {
  if (!std::isfinite(value)) return;
  if (!found || value < lo) lo = value;
  if (!found || value > hi) hi = value;
  found = true;
}

// Bottom, top and the vertical axis, then the label area, left, right and
// the horizontal axis.
void lay_out(const PlotRequest& request, double xLo, double xHi, double yLo, double yHi, double labelGap) {
  PlotFrame& f = plotFrame;
  f.bottom = 1.2 * TH + 2.0 + (shown_x_label(request).empty() ? 0 : 1.3 * TH);
  f.top = top_limit(request);
  const AxisScale y = nice_scale(yLo, yHi, f.top - f.bottom);
  f.yMin = y.minimum, f.yMax = y.maximum, f.yStep = y.step, f.yScale = y.scale;
  f.yIntervals = y.intervals, f.yMinor = y.minor;
  f.top = f.bottom + TICK_INTERVAL * f.yIntervals;
  std::vector<double> ticks;
  for (int k = 0; k <= f.yIntervals; ++k) ticks.push_back(f.yMin + k * f.yStep);
  const TickFormat format = tick_format(ticks.data(), static_cast<int>(ticks.size()));
  f.labelArea = format.width + labelGap + (shown_y_label(request).empty() ? 0 : 2.5 * CW);
  f.left = f.labelArea + 0.5 * CW;
  const AxisScale x = nice_scale(xLo, xHi, WINDOW_WIDTH - 4 * CW - f.left);
  f.xMin = x.minimum, f.xMax = x.maximum, f.xStep = x.step, f.xScale = x.scale;
  f.xIntervals = x.intervals, f.xMinor = x.minor;
  f.right = f.left + TICK_INTERVAL * f.xIntervals;
  f.xAxisY = f.bottom;
  f.yAxisX = f.left;
}

bool inside(double v, double lo, double hi) { return v >= lo && v <= hi; }

// Pages are at most 1185 dots wide at 150 dots per inch and 1350 at 300;
// a WIDTH that gives less than one dot leaves no page to print.
void begin_printed_page() {
  const bool low = runSettings.printResolution == 1;
  double width = (low ? 150 : 300) * runSettings.width;
  const double widest = low ? 1185 : 1350;
  if (width > widest) width = widest;
  if (!(width >= 1)) width = 0;
  const double height = width * 0.7142857142857143;
  printedPage.begin_page(static_cast<int>(width), static_cast<int>(height), low ? 1 : 2);
  pdfPage.begin_page(static_cast<int>(width), static_cast<int>(height), low ? 1 : 2);
}

// Writes a device's page to the plot's file of its kind; true when the file
// was written.  With `prompt` the note also asks for the key the caller
// waits for.
bool write_page(PageDevice& device, bool prompt = false) {
  const std::string path = plot_file_name(runState.listingPath, plotNumber, device.file_extension());
  const std::string other = run_file_collision(path, "plot file");
  if (!other.empty()) {
    device.end_page("");  // only to close the page: an empty name is never written
    write_report(format_text("Error: unable to write plot file: %s, the same file as the %s\n", path.c_str(), other.c_str()));
    note_exit_status(STATUS_OUTPUT_FAILED);
    return false;
  }
  if (!device.end_page(path)) {
    write_screen_note(format_text("Unable to write plot file %s\n", path.c_str()));
    note_exit_status(STATUS_OUTPUT_FAILED);
    return false;
  }
  note_run_file(path, "plot file");
  write_screen_note(format_text(prompt ? "Plot written to %s; press a key to continue.\n" : "Plot written to %s\n",
                                path.c_str()));
  return true;
}

// The look QARTO_PLOT_STYLE asks for, and the picture's title and
// description, for the picture about to begin.
void dress_screen(const PlotRequest& request) {
  screen.set_style(plot_style_named(std::getenv("QARTO_PLOT_STYLE")));
  screen.set_description(picture_title(request), picture_description(request));
}

}  // namespace

AxisScale nice_scale(double lo, double hi, double length) {
  AxisScale axis;
  // Bounds that are not finite cannot be scaled; the axis shows [0, 1].
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0, hi = 1;
  // Beyond 1e9 adding 1 may change nothing, so the widening grows with the value.
  if (!(hi > lo)) hi = lo + std::fmax(1.0, std::fabs(lo) * 1e-9);
  double whole = std::floor(length / TICK_INTERVAL + 0.00001);
  if (!(whole >= 1)) whole = 1;
  if (whole > 1000) whole = 1000;
  const int n = static_cast<int>(whole);
  const double range = hi - lo;
  const double p = std::pow(10.0, std::floor(std::log10(range / n)));
  const double e = p / 100;
  if (std::isfinite(p) && p >= DBL_MIN && std::isfinite(range)) {
    for (std::size_t m = 0; m < std::size(MULTIPLIERS); ++m) {
      const double step = p * MULTIPLIERS[m];
      const double start = std::floor(lo / step) * step;
      if (!std::isfinite(start) || !(hi - start - n * step <= e)) continue;
      int count = n;
      for (int b = 1; b <= n; ++b) {
        if (start + b * step + e >= hi) {
          count = b;
          break;
        }
      }
      axis.minimum = start;
      axis.maximum = start + count * step;
      axis.step = step;
      axis.scale = TICK_INTERVAL / step;
      axis.intervals = static_cast<std::int16_t>(count);
      axis.minor = MINOR_DIVISIONS[m % 7];
      return axis;
    }
  }
  // A range too wide or too narrow for a power of ten: plain equal steps.
  axis.step = hi / n - lo / n;
  if (!(axis.step > 0) || !std::isfinite(TICK_INTERVAL / axis.step)) return nice_scale(0, 1, length);
  axis.minimum = lo;
  axis.maximum = hi;
  axis.scale = TICK_INTERVAL / axis.step;
  axis.intervals = static_cast<std::int16_t>(n);
  axis.minor = 5;
  return axis;
}

TickFormat tick_format(const double* values, int count) {
  TickFormat result;
  if (count <= 0) {
    result.format = "%1.0lf";
    result.width = CW;
    return result;
  }
  // Below a ten-thousandth of the span a label reads 0.  A span wider than
  // the largest double is taken in halves, so that the threshold stays
  // finite and every label still shows its tick's value.
  const double span = std::fabs(values[count - 1] - values[0]);
  result.tiny = std::isfinite(span) ? span * 0.0001 : std::fabs(values[count - 1] / 2 - values[0] / 2) * 0.0002;
  std::vector<std::string> texts;
  bool exponent = false;
  for (int k = 0; k < count; ++k) {
    const double v = std::fabs(values[k]) < result.tiny ? 0 : values[k];
    texts.push_back(format_text("%lg", v));
    if (texts.back().find('e') != std::string::npos) exponent = true;
  }
  std::size_t width = 0, decimals = 0;
  if (!exponent) {
    for (const std::string& text : texts) {
      width = std::max(width, text.size());
      const std::size_t point = text.find('.');
      if (point != std::string::npos) decimals = std::max(decimals, text.size() - point - 1);
    }
    result.format = format_text("%%%d.%dlf", static_cast<int>(width), static_cast<int>(decimals));
  } else {
    for (int k = 0; k < count; ++k) {
      std::string text = format_text("%.3lE", values[k]);
      const std::size_t mark = text.find('E');
      if (mark != std::string::npos) {
        std::size_t end = mark;
        while (end > 0 && text[end - 1] == '0') --end;
        text.erase(end, mark - end);
        const std::size_t point = text.find('.');
        const std::size_t newMark = text.find('E');
        if (point != std::string::npos && point < newMark) decimals = std::max(decimals, newMark - point - 1);
      }
      width = std::max(width, text.size());
    }
    result.format = format_text("%%%d.%dlE", static_cast<int>(width), static_cast<int>(decimals));
  }
  result.width = static_cast<double>(width) * CW;
  return result;
}

std::string tick_label(const TickFormat& format, double value) {
  return format_number(format.format.c_str(), std::fabs(value) < format.tiny ? 0 : value);
}

std::string cut_title(const std::string& text, double centre) {
  // Half of what fits reaches from the centre to the nearer edge of the window.
  const double room = 2 * std::fmin(centre, WINDOW_WIDTH - centre);
  std::size_t length = text.size();
  while (length > 0 && !(TITLE_CW * static_cast<double>(length) <= room)) --length;
  return text.substr(0, length);
}

// A title given by TITLE and switched off by NOTITLE (likewise XLABEL with
// NOXLABEL) is neither drawn nor given room.
bool shows_title(const PlotRequest& request) { return !request.title.empty() && !request.noTitle; }
std::string shown_x_label(const PlotRequest& request) { return request.noXLabel ? "" : request.xLabel; }
std::string shown_y_label(const PlotRequest& request) { return request.noYLabel ? "" : request.yLabel; }

std::string plot_file_name(const std::string& listingPath, int number, const char* extension) {
  const std::size_t slash = listingPath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = listingPath.rfind('.');
  const std::size_t stemEnd = dot != std::string::npos && dot >= nameStart ? dot : listingPath.size();
  return listingPath.substr(0, stemEnd) + format_text("-%d.%s", number, extension);
}

bool load_plot_fonts() {
  const bool first = !fontsLoaded;
  if (!load_screen_fonts(screen)) return false;
  if (first) screen.set_colour(2);
  return true;
}

DrawSurface& enter_graphics(const PlotRequest& request) {
  ++plotNumber;
  dress_screen(request);
  plotSurfaces.clear();
  screen.begin_page();
  plotSurfaces.add(screen);
  if (request.print) {
    begin_printed_page();
    plotSurfaces.add(printedPage);
    plotSurfaces.add(pdfPage);
  }
  plotSurfaces.set_window(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
  return plotSurfaces;
}

void layout_function_axes(const PlotRequest& request, int count, const double* xs, const double* ys, double xLo,
                          double xHi, const Symbol* xVar, const Symbol* yVar) {
  double yLo = 0, yHi = 0;
  bool found = false;
  for (int c = 0; c < count; ++c) {
    if (inside(xs[c], xLo, xHi)) widen(ys[c], yLo, yHi, found);
  }
  if (xVar != nullptr && yVar != nullptr) {
    reset_work_values();
    for (std::int32_t i = 0; i < observationTable.count; ++i) {
      double x = 0, y = 0;
      variable_values_at(xVar, yVar, i, x, y);
      if (inside(x, xLo, xHi)) widen(y, yLo, yHi, found);
    }
  }
  // Nothing to show: the vertical axis runs from -1 to 1.
  if (!found) yLo = -1, yHi = 1;
  lay_out(request, xLo, xHi, yLo, yHi, 2.4);
}

void layout_scatter_axes(const PlotRequest& request, double xLo, double xHi, double yLo, double yHi) {
  lay_out(request, xLo, xHi, yLo, yHi, 2.0);
}

void centre_frame(const PlotRequest& request) {
  PlotFrame& f = plotFrame;
  const double across = (WINDOW_WIDTH - f.right) / 2;
  f.left += across;
  f.right += across;
  const double up = (top_limit(request) - f.top) / 2;
  f.bottom += up;
  f.top += up;
  f.xAxisY = f.bottom;
  f.yAxisX = f.left;
}

void draw_frame(DrawSurface& surface, const PlotRequest& request) {
  PlotFrame& f = plotFrame;
  centre_frame(request);
  if (request.grid) {
    select_colour(surface, COLOUR_GRID, STYLE_DASHED);
    const double xLen = TICK_INTERVAL * f.xIntervals, yLen = TICK_INTERVAL * f.yIntervals;
    for (int s = 0; s <= f.yIntervals * f.yMinor; ++s) {
      const double y = f.bottom + s * TICK_INTERVAL / f.yMinor;
      draw_line(surface, f.left, y, f.left + xLen, y);
    }
    for (int s = 0; s <= f.xIntervals * f.xMinor; ++s) {
      const double x = f.left + s * TICK_INTERVAL / f.xMinor;
      draw_line(surface, x, f.bottom, x, f.bottom + yLen);
    }
  }
  draw_x_axis(surface, request);
  draw_y_axis(surface, request);
}

void draw_title(DrawSurface& surface, const PlotRequest& request, const std::string& text) {
  (void)request;
  // The frame, not the window, is what the title belongs to; the label area
  // on its left puts the frame's middle right of the window's.
  const double centre = (plotFrame.left + plotFrame.right) / 2;
  const std::string title = cut_title(text, centre);
  if (title.empty() || !surface.select_font(TITLE_FONT)) return;
  select_colour(surface, COLOUR_TITLE, STYLE_SOLID);
  const double top = WINDOW_HEIGHT - 0.5 * TH;
  write_text(surface, centre - TITLE_CW * static_cast<double>(title.size()) / 2, top, title, false,
             TextAnchor::TopCentre, centre, top);
}

double window_x(double x) { return (x - plotFrame.xMin) * plotFrame.xScale + plotFrame.left; }
double window_y(double y) { return (y - plotFrame.yMin) * plotFrame.yScale + plotFrame.bottom; }

void select_colour(DrawSurface& surface, int colour, int lineStyle) {
  surface.set_colour(colour);
  surface.set_line_style(lineStyle);
}

void draw_x_mark(DrawSurface& surface, double x, double y) {
  surface.draw_mark(MarkShape::Cross, x, y, MARK_HALF_WIDTH, MARK_HALF_HEIGHT);
}

void draw_triangle_mark(DrawSurface& surface, double x, double y) {
  surface.draw_mark(MarkShape::Triangle, x, y, MARK_HALF_WIDTH, MARK_HALF_HEIGHT);
}

void finish_plot(const PlotRequest& request) {
  // The printed pages are done while the plot is still on the screen.
  if (request.print) {
    write_page(printedPage);
    write_page(pdfPage);
  }
  // The wait is for looking at the picture, so the picture is written first;
  // without a file there is nothing to look at and nothing to wait for.
  const bool wait = !request.noPause && key_wait_possible();
  if (write_page(screen, wait) && wait) {
    wait_for_key();
    stop_if_interrupted();
  }
  plotSurfaces.clear();
}

void reset_plots() {
  fontsLoaded = false;
  plotNumber = 0;
  plotFrame = PlotFrame{};
  plotSurfaces.clear();
  screen.reset();
  printedPage.reset();
  pdfPage.reset();
}
