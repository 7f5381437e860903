// data_line_test.cpp - a line of data split into its fields: the separator
// of the line, quoted fields, empty fields, decimal commas and the values
// that stand for a missing one.
#include "exec/data_line.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::size_t ALL = std::numeric_limits<std::size_t>::max();

std::vector<std::string> texts(const std::vector<DataField>& fields) {
  std::vector<std::string> out;
  for (const DataField& field : fields) out.push_back(field.text);
  return out;
}

TEST(DataLine, TheSeparatorOfALine) {
  const std::pair<const char*, DataSeparator> cases[] = {
      {"1 2\t3", DataSeparator::BLANKS},
      {"", DataSeparator::BLANKS},
      {"1,2", DataSeparator::COMMAS},
      {"1;2", DataSeparator::SEMICOLONS},
      {"0,5;2,5", DataSeparator::SEMICOLONS},  // a ';' decides, whatever the commas
      {"1,2;", DataSeparator::SEMICOLONS},
      {"\"a;b\",1", DataSeparator::COMMAS},     // only separators outside quotes count
      {"\"a,b\" 1", DataSeparator::BLANKS},
      {"\"a\"\"b;\" 1", DataSeparator::BLANKS},
  };
  for (const auto& [text, separator] : cases) EXPECT_EQ(data_separator(text), separator) << text;
}

TEST(DataLine, FieldsOfALine) {
  struct Case {
    const char* text;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"1 2", {"1", "2"}},
      {"  1 \t 2  ", {"1", "2"}},
      {"1,2", {"1", "2"}},
      {"1 , 2", {"1", "2"}},
      {"1,,2", {"1", "", "2"}},        // a field between two commas, even an empty one
      {"1, ,2", {"1", "", "2"}},
      {",1", {"", "1"}},
      {"1,", {"1", ""}},
      {"1 2,3", {"1", "2", "3"}},
      {"\"1\",0.02,76,\"treated\"", {"1", "0.02", "76", "treated"}},
      {"\"\",\"conc\"", {"", "conc"}},
      {"\"a b\" \"c,d\"", {"a b", "c,d"}},
      {"\"say \"\"hi\"\"\",2", {"say \"hi\"", "2"}},
      {"\"2\"abc,1", {"2abc", "1"}},
      {"\"open,1", {"open,1"}},  // a quote that is never closed holds the rest
      {"\"1\";0,02;76", {"1", "0.02", "76"}},
      {"0,02 ; 7,6e1;;", {"0.02", "7.6e1", "", ""}},
      {"1,5,5;,5;5,", {"1.5.5", ",5", "5,"}},  // only a comma between two digits is a point
      {"a,b;c", {"a,b", "c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts(split_fields(c.text, data_separator(c.text), ALL)), c.fields) << c.text;
  }
}

TEST(DataLine, OnlyTheWantedFieldsAreLookedAt) {
  EXPECT_EQ(texts(split_fields("1 2 \"never closed", DataSeparator::BLANKS, 2)), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(texts(split_fields("1,2,3", DataSeparator::COMMAS, 0)), std::vector<std::string>{});
  EXPECT_EQ(texts(split_fields("1", DataSeparator::BLANKS, 3)), std::vector<std::string>{"1"});
  EXPECT_TRUE(split_fields("   ", DataSeparator::BLANKS, ALL).empty());
}

TEST(DataLine, EachFieldKnowsWhereItStands) {
  // The messages show the field, or the line from it, as written.
  const std::string line = "7, \"x,y\"  0,5";
  std::vector<DataField> fields = split_fields(line, DataSeparator::COMMAS, ALL);
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(line.substr(fields[1].start, fields[1].end - fields[1].start), "\"x,y\"");
  EXPECT_TRUE(fields[1].quoted);
  EXPECT_FALSE(fields[0].quoted);
  EXPECT_EQ(fields[2].start, 10u);
  EXPECT_EQ(fields[3].start, 12u);
  EXPECT_EQ(fields[3].end, line.size());
}

TEST(DataLine, MissingValues) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},     {"NA", true},   {"NaN", true},  {"nan", true},  {"na", true},  {".", true},
      {"0", false},   {"-.", false},  {"N", false},   {"NAN1", false}, {"..", false}, {"-", false},
  };
  for (const auto& [text, missing] : cases) {
    DataField field;
    field.text = text;
    EXPECT_EQ(is_missing_field(field), missing) << text;
  }
}

TEST(DataLine, TheRecordPartAndTheShownLine) {
  EXPECT_EQ(record_text("1 2 // note"), "1 2 ");
  EXPECT_EQ(record_text("1 2\r"), "1 2");
  EXPECT_EQ(record_text(std::string("1\0 2", 4)), "1");
  EXPECT_EQ(shown_line("x y // names\r"), "x y // names");
  EXPECT_TRUE(is_blank_text(" \t "));
  EXPECT_FALSE(is_blank_text(" . "));
}

}  // namespace
