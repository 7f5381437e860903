// plain_record_test.cpp - records of plain numbers read in place: the record
// part of a line, the split into fields, and numbers whose values must be
// bit for bit those of the general scanner, over tables of spellings and a
// large random corpus of numbers and records.
#include "exec/plain_record.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "exec/data_line.h"
#include "exec/observations.h"

namespace {

// The general reading of a record's first `count` values, as observations.cpp
// does it for a line it does not read in place; false for anything but a
// record of complete, finite numbers.
bool general_record(const std::string& text, DataSeparator separator, std::size_t count, std::vector<double>& values) {
  const std::vector<DataField> fields = split_fields(text, separator, count);
  if (fields.size() < count) return false;
  values.clear();
  for (const DataField& field : fields) {
    if (is_missing_field(field)) return false;
    const DataNumber number = scan_data_number(field.text, 0);
    if (number.status != DS_OK || !number.complete || number.end != field.text.size()) return false;
    if (!std::isfinite(number.value)) return false;
    values.push_back(number.value);
  }
  return true;
}

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

TEST(PlainRecord, NumbersTakenAndLeft) {
  // The values are the nearest doubles of the text, written as C++ literals.
  struct Taken {
    const char* text;
    double value;
  };
  const Taken taken[] = {
      {"0", 0},
      {"-0", -0.0},
      {"+7", 7},
      {"5.", 5},
      {".5", 0.5},
      {"-.25", -0.25},
      {"0.1", 0.1},
      {"1.5e3", 1500},
      {"1E+05", 1e5},
      {"2.5e-3", 2.5e-3},
      {"0e5", 0},
      {"-0.00e-47", -0.0},
      {"0e299", 0},
      {"9007199254740993", 9007199254740993.0},  // 2^53 + 1: past the exact case, still the nearest double
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"0.30000000000000004", 0.30000000000000004},
      {"1e-290", 1e-290},
      {"1e290", 1e290},
      {"000000000000000000000.1", 0.1},
  };
  for (const Taken& t : taken) {
    double value = 99;
    EXPECT_TRUE(plain_number(t.text, value)) << t.text;
    EXPECT_TRUE(same_bits(value, t.value)) << t.text << " " << value;
  }
  // Left to the general reading: other forms, errors, missing values, and
  // values too near the ends of the range of a double.
  const char* const left[] = {"",      ".",      "-",      "+",     "-.",   "1e",    "1e+",   "2D-2",  "2d3",
                              "1:30",  "1.2.3",  "2abc",   "0x10",  "NA",   "nan",   "inf",   "Inf",   "5-2",
                              "1e999", "1e-999", "0e999",  "1e291", "1e-291", "4.9e-324", " 1",  "1 ",   "+-1",
                              "1,5",   "\"1\"",  "1234567890123456789012345678901234567890.5"};
  for (const char* text : left) {
    double value = 99;
    EXPECT_FALSE(plain_number(text, value)) << text;
  }
}

TEST(PlainRecord, TheRecordPartOfALine) {
  const char* const lines[] = {"1 2",  "",          "   \t ", "1,2",        "1;2,5",  "\"a;b\",1", "1 2 // 3;4",
                               "// x", "1 2\r",     "1/2",    "1 / 2",      "\"\"",   "a\"b",     "x//;",
                               "1\t2", "  ;  ",     ",",      "1 2\r3;4"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    const RecordPart part = record_part(line);
    const std::string text = record_text(line);
    EXPECT_EQ(part.length, text.size());
    EXPECT_EQ(part.blank, is_blank_text(text));
    EXPECT_EQ(part.quoted, text.find('"') != std::string::npos);
    if (!part.quoted) {
      EXPECT_EQ(part.separator, data_separator(text));
    }
  }
  // A NUL ends the record part as it ends the record text.
  const std::string withNul("1 2\0 3;4", 8);
  EXPECT_EQ(record_part(withNul).length, 3u);
  EXPECT_EQ(record_part(withNul).separator, DataSeparator::BLANKS);
}

TEST(PlainRecord, FieldsSplitAsTheGeneralReadingSplitsThem) {
  struct Case {
    const char* text;
    std::size_t count;
    bool plain;
    std::vector<double> values;
  };
  const Case cases[] = {
      {"1 2", 2, true, {1, 2}},
      {"  1\t\t2  ", 2, true, {1, 2}},
      {"1,2", 2, true, {1, 2}},
      {"1 , 2", 2, true, {1, 2}},
      {"1, 2,", 2, true, {1, 2}},      // the empty third field is not needed
      {"1 2 abc 1e", 2, true, {1, 2}},  // nor are the fields after the last needed one
      {"1,2 3", 3, true, {1, 2, 3}},    // blanks separate in a line of commas too
      {"0,5;2", 2, true, {0.5, 2}},     // a decimal comma
      {"1 ; 2,25e1", 2, true, {1, 22.5}},
      {"-1,5e1;1", 2, true, {-15, 1}},
      {"1,,2", 2, false, {}},   // a missing value
      {"1,2,", 3, false, {}},   // the line ends in an empty needed field
      {"1", 2, false, {}},      // too few values
      {"", 1, false, {}},
      {"1 x", 2, false, {}},
      {"1;2,5,", 2, false, {}},  // "2.5," is no number
      {"1;0,5,5", 2, false, {}},  // "0.5.5" is no number
      {"1:30 2", 2, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const RecordPart part = record_part(c.text);
    std::vector<double> values(c.count, 0.0);
    const bool plain = read_plain_fields(c.text, part.separator, values.data(), c.count);
    EXPECT_EQ(plain, c.plain);
    if (c.plain) {
      EXPECT_EQ(values, c.values);
    }
    std::vector<double> general;
    if (plain) {
      ASSERT_TRUE(general_record(c.text, part.separator, c.count, general));
      EXPECT_EQ(values, general);
    }
  }
}

// Random spellings of numbers: signs, leading zeros, points at either end,
// long digit strings, E and D exponents of any size, base-60 fields and
// trailing junk.
class Spellings {
 public:
  explicit Spellings(std::uint64_t seed) : random(seed) {}

  // A spelling, and whether it is ordinary: a decimal of at most 17 digits
  // with an E exponent (if any) of at most two digits, which the plain
  // reading must take.
  std::string next(bool& ordinary) {
    ordinary = true;
    std::string text;
    const int sign = pick(0, 5);
    if (sign == 0) text += '-';
    if (sign == 1) text += '+';
    const int wholeDigits = pick(0, 3) == 0 ? pick(0, 30) : pick(0, 8);
    const int fractionDigits = pick(0, 1) == 0 ? -1 : (pick(0, 4) == 0 ? pick(0, 30) : pick(0, 8));
    text += digits(wholeDigits);
    if (fractionDigits >= 0) text += '.' + digits(fractionDigits);
    if (wholeDigits + std::max(fractionDigits, 0) == 0) ordinary = false;
    if (wholeDigits + std::max(fractionDigits, 0) > 17) ordinary = false;
    if (pick(0, 19) == 0) {
      text += ':' + digits(pick(1, 2));
      ordinary = false;
    }
    if (pick(0, 2) == 0) {
      const char letters[] = {'e', 'E', 'd', 'D'};
      const char letter = letters[pick(0, 3)];
      text += letter;
      const int exponentSign = pick(0, 2);
      if (exponentSign == 0) text += '-';
      if (exponentSign == 1) text += '+';
      const int exponentDigits = pick(0, 9) == 0 ? pick(0, 5) : pick(1, 2);
      text += digits(exponentDigits);
      if (letter == 'd' || letter == 'D' || exponentDigits == 0 || exponentDigits > 2) ordinary = false;
    }
    if (pick(0, 29) == 0) {
      const char junk[] = "x.e+-:,;\"";
      text += junk[pick(0, 8)];
      ordinary = false;
    }
    return text;
  }

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

 private:
  std::string digits(int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += static_cast<char>('0' + pick(0, 9));
    return text;
  }
  std::mt19937_64 random;
};

TEST(PlainRecord, ARandomCorpusOfNumbersReadsAsTheGeneralScannerReadsIt) {
  Spellings spellings(20240611);
  int ordinaryCount = 0, takenCount = 0;
  for (int k = 0; k < 300000; ++k) {
    bool ordinary = false;
    const std::string text = spellings.next(ordinary);
    double value = 0;
    const bool taken = plain_number(text, value);
    if (ordinary) {
      ++ordinaryCount;
      ASSERT_TRUE(taken) << text;
    }
    if (!taken) continue;
    ++takenCount;
    const DataNumber number = scan_data_number(text, 0);
    ASSERT_EQ(number.status, DS_OK) << text;
    ASSERT_TRUE(number.complete) << text;
    ASSERT_EQ(number.end, text.size()) << text;
    ASSERT_TRUE(same_bits(value, number.value)) << text << ": " << value << " against " << number.value;
  }
  // Most of the corpus is ordinary, and some of the rest is taken too.
  EXPECT_GT(ordinaryCount, 150000);
  EXPECT_GT(takenCount, ordinaryCount);
}

TEST(PlainRecord, ARandomCorpusOfRecordsReadsAsTheGeneralReadingReadsIt) {
  Spellings spellings(7);
  const char* const separators[] = {" ", "\t", ",", " , ", ";", " ; ", ",,", "  "};
  int plainCount = 0;
  for (int k = 0; k < 100000; ++k) {
    const int fields = spellings.pick(1, 4);
    std::string text;
    if (spellings.pick(0, 3) == 0) text += ' ';
    for (int f = 0; f < fields; ++f) {
      bool ordinary = false;
      if (f > 0) text += separators[spellings.pick(0, 7)];
      std::string field = spellings.next(ordinary);
      // Decimal commas, as a line of semicolons may hold them.
      if (spellings.pick(0, 9) == 0) {
        const std::size_t point = field.find('.');
        if (point != std::string::npos) field[point] = ',';
      }
      text += field;
    }
    if (spellings.pick(0, 4) == 0) text += separators[spellings.pick(0, 7)];
    const RecordPart part = record_part(text);
    if (part.quoted) continue;
    const std::size_t count = static_cast<std::size_t>(spellings.pick(1, fields));
    std::vector<double> values(count, 0.0);
    if (!read_plain_fields(text, part.separator, values.data(), count)) continue;
    ++plainCount;
    std::vector<double> general;
    ASSERT_TRUE(general_record(text, part.separator, count, general)) << text;
    for (std::size_t j = 0; j < count; ++j) ASSERT_TRUE(same_bits(values[j], general[j])) << text << " field " << j;
  }
  EXPECT_GT(plainCount, 30000);
}

}  // namespace
