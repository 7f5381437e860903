// matrices.cpp - correlation and covariance matrices, confidence intervals.
#include "report/matrices.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "exec/interpreter.h"
#include "exec/observations.h"
#include "functions/special_functions.h"
#include "base/run_settings.h"
#include "lang/symbols.h"
#include "platform/number_format.h"
#include "report/deviation_sums.h"
#include "base/computation_arrays.h"
#include "base/messages.h"

std::string centred_name(const std::string& name) {
  const long length = static_cast<long>(name.size());
  const long lead = (11 - length) / 2;
  std::string text = lead > 0 ? std::string(static_cast<std::size_t>(lead), ' ') : std::string();
  text += name;
  if (text.size() < 10) text.append(10 - text.size(), ' ');
  return text;
}

double correlation(const Symbol* a, const Symbol* b) {
  if (a == b) return 1.0;
  const std::int32_t n = observationTable.count;
  if (n <= 0) return 0.0;
  // The values are kept for the second pass: a computed variable costs a
  // run of the model per observation, and the model runs once for each.
  std::vector<double> xs(static_cast<std::size_t>(n)), ys(static_cast<std::size_t>(n));
  bool xConstant = true, yConstant = true;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    variable_values_at(a, b, i, xs[k], ys[k]);
    if (xs[k] != xs[0]) xConstant = false;
    if (ys[k] != ys[0]) yConstant = false;
  }
  // A variable without spread correlates with nothing; a rounded mean must
  // not leave it one.
  if (xConstant || yConstant) return 0.0;
  const JointSpread spread = joint_spread_of(xs.data(), ys.data(), xs.size());
  const double denominator = spread.x.squares * spread.y.squares;
  if (!(denominator > 0)) return 0.0;
  return spread.products / std::sqrt(denominator);
}

void print_correlation_matrix() {
  const std::vector<Symbol*>& list = runSettings.correlateList;
  const std::size_t k = list.size();
  for (std::size_t c0 = 0; c0 < k; c0 += 5) {
    const std::size_t c1 = std::min(c0 + 5, k);
    write_listing_text(c0 == 0 ? "\n\n           ----  Correlation Matrix  ----\n\n"
                               : "\n\n           ----  Correlation Matrix (continued)  ----\n\n");
    std::string names;
    for (std::size_t j = c0; j < c1; ++j) names += format_text("%10s  ", centred_name(list[j]->name).c_str());
    // The listing's title start is wider than the screen's.
    write_listing_text_pair(" Variable " + names, " Variable    " + names);
    std::string rule = "\n---------- ";
    for (std::size_t j = c0; j < c1; ++j) rule += "  ----------";
    write_listing_text(rule + "\n");
    // Each entry is written as soon as it is known, so that a run-time error
    // of the model while computing it is reported at its place in the matrix.
    for (std::size_t i = 0; i < k; ++i) {
      write_listing_text(format_text("%10s:", list[i]->name.c_str()));
      for (std::size_t j = c0; j < c1; ++j) {
        write_listing_text(format_text("    %6.3lf  ", correlation(list[i], list[j])));
      }
      write_listing_text("\n");
    }
  }
}

namespace {

// A P x P matrix of the parameters in blocks of 4 columns under `title`.
void print_parameter_matrix(const std::string& title, const double* matrix) {
  const int p = symbolTable.parameterCount;
  for (int c0 = 0; c0 < p; c0 += 4) {
    const int c1 = std::min(c0 + 4, p);
    std::string text = "\n\n           ----  " + title + (c0 == 0 ? "" : " (continued)") + "  ----\n\n";
    text += " Parameter ";
    for (int j = c0; j < c1; ++j) {
      text += format_text("    %10s ", centred_name(symbolTable.parameters[j]->name).c_str());
    }
    text += "\n---------- ";
    for (int j = c0; j < c1; ++j) text += "  -------------";
    text += "\n";
    for (int i = 0; i < p; ++i) {
      text += format_text("%10s:", symbolTable.parameters[i]->name.c_str());
      for (int j = c0; j < c1; ++j) text += format_text("  %13.5lG", matrix[i * p + j]);
      text += "\n";
    }
    write_listing_text(text);
  }
}

}  // namespace

void print_covariance_matrix() {
  if (computation.covarianceMatrix == nullptr) return;
  print_parameter_matrix("Variance-Covariance Matrix", computation.covarianceMatrix);
}

void print_estimate_correlation_matrix() {
  const double* covariance = computation.covarianceMatrix;
  if (covariance == nullptr) return;
  const std::size_t p = static_cast<std::size_t>(symbolTable.parameterCount);
  std::vector<double> matrix(p * p);
  for (std::size_t i = 0; i < p; ++i) {
    for (std::size_t j = 0; j < p; ++j) {
      const double scale = std::sqrt(covariance[i * p + i] * covariance[j * p + j]);
      // An estimate without spread correlates with nothing.
      matrix[i * p + j] = !(scale > 0) ? 0.0 : i == j ? 1.0 : covariance[i * p + j] / scale;
    }
  }
  print_parameter_matrix("Correlation matrix of the parameter estimates", matrix.data());
}

void print_confidence_intervals() {
  const long n = observationTable.count;
  const int p = symbolTable.parameterCount;
  if (p >= n) {
    write_listing_text("\nUnable to compute confidence interval with this few observations.\n");
    return;
  }
  const double* matrix = computation.covarianceMatrix;
  if (matrix == nullptr) return;
  std::string text = format_text("\n\n         ---- %7.3lf%% Confidence Intervals  ----\n\n",
                                 100.0 * runSettings.confidenceLevel);
  text += " Parameter     Lower limit      Best estimate      Upper limit\n";
  text += "----------  ----------------  ----------------  ----------------\n";
  // At exactly 50 % the t value would be 0 and every interval empty.
  if (runSettings.confidenceLevel < 0.50001) runSettings.confidenceLevel = 0.50001;
  const double t = inverse_t((runSettings.confidenceLevel + 1.0) * 0.5, static_cast<double>(n - p));
  for (int j = 0; j < p; ++j) {
    const Symbol* parameter = symbolTable.parameters[j];
    const double estimate = parameter->value;
    const double half = t * std::sqrt(matrix[j * p + j]);
    text += format_text("%10s  %16.9lG  %16.9lG  %16.9lG\n", parameter->name.c_str(), estimate - half, estimate,
                        estimate + half);
  }
  write_listing_text(text);
}
