// run_settings.h - RunSettings: what the setting, plot and output statements
// of an analysis ask for, read by the fit, the listing, the output files
// and the plots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/output_request.h"
#include "base/plot_request.h"

struct Symbol;

constexpr int MAX_CORRELATE = 25;
constexpr int MAX_SWEEPS = 5;
constexpr std::size_t MAX_TITLE_LENGTH = 99;

// One SWEEP statement's grid of starting values.
struct SweepEntry {
  Symbol* parameter = nullptr;  // the swept parameter
  double start = 0;             // first starting value
  double end = 0;               // last starting value
  double step = 0;              // distance between starting values
  double best = 0;              // fitted value in the best sweep step so far
  std::int32_t index = 0;       // current grid position
  std::int32_t steps = 0;       // the last grid position
};

struct RunSettings {
  std::int32_t maxIterations = 50;
  double tolerance = 1e-10;
  double confidenceLevel = 0;              // a fraction; 0 means no intervals
  std::int16_t covarianceRequest = -3;
  bool printCovariance = false;
  std::vector<Symbol*> correlateList;      // at most 25
  std::int16_t constraintCount = 0;
  std::vector<SweepEntry> sweep;           // at most 5
  bool angleDegrees = true;
  bool exactDerivatives = false;           // DERIVATIVES EXACT: the fit's Jacobian by differentiating the model
  std::string title;                       // at most 99 characters
  OutputRequest output;                    // OUTPUT
  ParameterOutputRequest parameterOutput;  // POUTPUT
  ResultsRequest results;                  // RESULTS
  std::int16_t dataSkip = 0;
  std::int16_t printResolution = 1;        // 1 for 150, 2 for 300
  double width = 8;                        // printer page width in inches
  bool functionMinimization = false;
  std::vector<std::unique_ptr<PlotRequest>> plotRequests;  // in statement order
  int iterationPlotCount = 0;
  int valuesPlotCount = 0;
};

extern RunSettings runSettings;

void reset_settings();
