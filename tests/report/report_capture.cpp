// report_capture.cpp - helpers of the report tests.
#include "report/report_capture.h"

#include "app/fit_driver.h"
#include "lang/symbols.h"
#include "platform/console.h"
#include "app/computation.h"
#include "base/memory.h"
#include "base/run_state.h"

// Prepares global state for the report tests and collects what the report routines write. A
// compile comes first, because planting a computation sizes the covariance matrix from the
// parameter count it left. A capture then lends its own string and temporary file to the screen
// and listing until it is finished.
RunOutput compile_only(const std::string& statements, const std::string& data) {
  return run_analysis(statements + "@\n" + data);
}

void set_computation(const std::vector<double>& predicted, const std::vector<double>& observed,
                     const std::vector<double>& covariance) {
  reset_computation();
  const std::size_t p = static_cast<std::size_t>(symbolTable.parameterCount);
  computation.predictedValues = alloc_doubles(predicted.size());
  computation.observedValues = alloc_doubles(observed.size());
  computation.scratch = alloc_doubles(predicted.size());
  computation.covarianceMatrix = alloc_doubles(p * p);
  for (std::size_t i = 0; i < predicted.size(); ++i) computation.predictedValues[i] = predicted[i];
  for (std::size_t i = 0; i < observed.size(); ++i) computation.observedValues[i] = observed[i];
  // Covariances not supplied become 0, so the default empty vector gives a zero matrix.
  for (std::size_t i = 0; i < p * p; ++i) computation.covarianceMatrix[i] = i < covariance.size() ? covariance[i] : 0.0;
  // The fit outcome shares this array and does not get a copy, so both see the same matrix.
  fitOutcome.covariance = computation.covarianceMatrix;
}

ReportCapture::ReportCapture() {
  file = std::tmpfile();
  runState.listing = file;
  set_screen_capture(&screen);
}

ReportCapture::~ReportCapture() { finish(); }

void ReportCapture::finish() {
  // A test usually finishes by hand and the destructor calls again; the null file makes the second
  // call harmless.
  if (file == nullptr) return;
  set_screen_capture(nullptr);
  std::fflush(file);
  std::rewind(file);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) listing.append(buffer, got);
  std::fclose(file);
  file = nullptr;
  // Clears the global pointer so that later output does not go to the closed file.
  runState.listing = nullptr;
}

