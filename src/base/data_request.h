// data_request.h - what a DATA statement asks for: where its observation
// records are and how many lines come before them.  The statement is
// compiled into this record and handed on to the reading of the records.
#pragma once

#include <cstdint>
#include <string>

struct DataRequest {
  bool inAnalysisFile = false;  // the records follow the statement's line in the analysis file
  std::string fileName;         // otherwise the data file, default extension applied
  std::int16_t skip = 0;        // lines before the records (DATASKIP)
  // Where records that follow the statement stand, for the messages: the
  // file that holds them (the analysis file or an include file) and the
  // number of their first line in it.
  std::string sourceName;
  bool inIncludeFile = false;
  std::int32_t firstLine = 1;
};
