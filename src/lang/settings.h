// settings.h - RunSettings and the setting statements.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lang/lexer.h"

struct Symbol;
struct PlotRequest;

constexpr int MAX_CORRELATE = 25;
constexpr int MAX_SWEEPS = 5;
constexpr int MAX_OUTPUT_ITEMS = 30;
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
  std::string title;                       // at most 99 characters
  std::int16_t outputMode = 0;             // 0 none, 1 to outputPath, -1 to the listing
  std::string outputPath;
  std::vector<Symbol*> outputItems;        // at most 30
  std::string parameterOutputPath;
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
// The setting statements, each given its keyword token.
void compile_setting_statement(TokenPtr keyword);
