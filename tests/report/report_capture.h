// report_capture.h - sets up a compiled analysis without its computation and
// captures what the report routines write to the screen and the listing.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "support/analysis_runner.h"

// Compiles `analysis` with a stray '@' before its DATA part (or at its end):
// the '@' counts an error of the run, so the symbols, settings, observations
// and statement code are all there but no computation has run.
RunOutput compile_only(const std::string& statements, const std::string& data = "");

// Allocates the computation's arrays for the compiled analysis (N doubles
// each, P x P for the covariance matrix) and fills them from the vectors.
void set_computation(const std::vector<double>& predicted, const std::vector<double>& observed,
                     const std::vector<double>& covariance = {});

// Captures the screen and opens a temporary listing until `finish`.
struct ReportCapture {
  std::string screen;
  std::string listing;
  std::FILE* file = nullptr;

  ReportCapture();
  ~ReportCapture();
  // Stops the capture and reads the listing; called again it does nothing.
  void finish();
};

