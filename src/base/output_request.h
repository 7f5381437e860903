// output_request.h - what the OUTPUT, POUTPUT and RESULTS statements ask
// for, read by the output files and the listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Symbol;

constexpr int MAX_OUTPUT_ITEMS = 30;

// OUTPUT: the variables written for every observation.
struct OutputRequest {
  std::int16_t mode = 0;       // 0 none, 1 to path, -1 to the listing
  std::string path;            // the file as written in the statement
  std::vector<Symbol*> items;  // at most MAX_OUTPUT_ITEMS, in statement order
};

// POUTPUT: the file for the final parameter estimates.
struct ParameterOutputRequest {
  std::string path;  // as written in the statement; empty when there is none
};

// RESULTS: the file for the results of the final fit as one JSON document.
struct ResultsRequest {
  std::string path;  // as written in the statement; empty when there is none
};
