// plot_request.h - one plot statement's request: what the plot statements
// ask for, read by the plots.
#pragma once

#include <cstdint>
#include <string>

struct Symbol;

enum PlotKind : std::uint8_t {
  PK_PLOT = 1,   // the fitted function over one input variable
  PK_RPLOT = 2,  // residuals against a variable
  PK_NPLOT = 3,  // normal probability plot of the residuals
  PK_SPLOT = 4,  // scatter plot of one or two series
};

constexpr std::size_t MAX_PLOT_TITLE = 99;
constexpr std::size_t MAX_PLOT_LABEL = 79;

struct PlotRequest {
  Symbol* xVar = nullptr;     // horizontal axis (XVAR)
  Symbol* yVar = nullptr;     // vertical axis (YVAR)
  Symbol* xVar2 = nullptr;    // second series, horizontal (XVAR2)
  Symbol* yVar2 = nullptr;    // second series, vertical (YVAR2)
  double domainLow = 0;       // DOMAIN
  double domainHigh = 0;
  PlotKind kind = PK_PLOT;
  std::string title;          // at most 99 characters
  std::string xLabel;         // at most 79 characters
  std::string yLabel;         // at most 79 characters
  bool grid = false;
  bool showResiduals = false;
  bool bandAsked = false;     // BAND was given
  bool showBand = false;      // BAND on a PLOT of the dependent variable: the confidence bounds
  bool everyIteration = false;
  bool print = false;
  bool noPause = false;
  bool hasDomain = false;
  bool noTitle = false;
  bool showValues = false;
  bool noXLabel = false;
  bool noYLabel = false;
  bool connect = false;
  bool connect2 = false;
  bool noMark = false;
  bool noMark2 = false;
};
