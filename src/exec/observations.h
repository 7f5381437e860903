// observations.h - the table of observations: read from the records that a
// DATA statement's request names, and the model's variables at the first one.
//
// A record is one line of values, split into fields as data_line.h says.
// A data file's first line may be a heading of names, which is skipped; a
// record that lacks one of its values (an empty field, NA, NaN or ".") is
// skipped and counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DataRequest;

// The table has as many observations as the records hold: it grows as they
// are read, and only memory bounds it.
struct ObservationTable {
  std::vector<double> values;  // row-major: input variable j of observation i at i * V + j
  std::int32_t count = 0;      // N, observations stored
};

extern ObservationTable observationTable;

void reset_observations();
// Reads the records of a DATA statement into the table; every data error
// ends the run, and so does a table for which memory runs out.
void read_observations(const DataRequest& request);
// Every work variable back to its initial value; input variables to observation 1.
void reset_work_values();

// One number of a data record, scanned from `position` of `text`.
enum DataScanStatus : std::uint8_t {
  DS_OK = 0,
  DS_INVALID_CHARACTER = 1,  // no digit or '.' after the optional sign
  DS_TWO_POINTS = 2,         // a second '.' in the value
};
struct DataNumber {
  double value = 0;        // may be infinite or NaN; the caller refuses those
  std::size_t end = 0;     // first character after the number
  DataScanStatus status = DS_OK;
  bool complete = true;    // false without any digit ("-.") or without a digit after the exponent letter ("1e")
};
DataNumber scan_data_number(const std::string& text, std::size_t position);
