// file_names_test.cpp - default extensions, the derived listing name, where
// input files are found and how they are opened.
#include "base/file_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

struct ExtensionCase {
  std::string name;
  std::string extension;
  std::string expected;
};

TEST(FileNames, DefaultExtension) {
  const ExtensionCase cases[] = {
      {"MODEL", "qvf", "MODEL.QVF"},
      {"fit2", "qvf", "fit2.qvf"},
      {"a.b", "qvf", "a.b"},
      {"prog2", "lst", "prog2.lst"},
      {"Model", "qvf", "Model.qvf"},  // the last letter decides the case
      {"modeL", "qvf", "modeL.QVF"},
      {"DATA1", "dat", "DATA1.dat"},  // a digit is no upper-case letter
      {"fit \t ", "qvf", "fit.qvf"},
      {"FIT  ", "qvf", "FIT.QVF"},
      {"a.b  ", "qvf", "a.b  "},  // has an extension: unchanged, blanks and all
      {"../data/fit", "qvf", "../data/fit.qvf"},
      {"x.y/MODEL", "qvf", "x.y/MODEL.QVF"},
      {"dir/a.b", "qvf", "dir/a.b"},
      {std::string(300, 'n'), "qvf", std::string(300, 'n') + ".qvf"},
  };
  for (const ExtensionCase& c : cases) {
    EXPECT_EQ(with_default_extension(c.name, c.extension), c.expected) << c.name;
  }
}

TEST(FileNames, DerivedListing) {
  const std::pair<std::string, std::string> cases[] = {
      {"MODEL.QVF", "MODEL.LST"},
      {"fit2.qvf", "fit2.lst"},
      {"a.b", "a.lst"},
      {"a.b.c", "a.lst"},
      {"Fit.qvf", "Fit.lst"},
      {"fiT.qvf", "fiT.LST"},
      {"../data/fit.qvf", "../data/fit.lst"},
      {"x.y/MODEL.QVF", "x.y/MODEL.LST"},
      {".qvf", ".lst"},
      {"dir/.hidden.qvf", "dir/.lst"},
  };
  for (const auto& [analysis, listing] : cases) {
    EXPECT_EQ(derived_listing_path(analysis), listing) << analysis;
  }
}

// Each test of input files works in a fresh directory of its own.
class InputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    home = fs::current_path();
    dir = fs::temp_directory_path() / ("qarto_input_files_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "sub" / "deeper");
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(home);
    fs::remove_all(dir);
  }
  static void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string contents(std::FILE* file) {
    std::string text;
    for (int c = std::getc(file); c != EOF; c = std::getc(file)) text += static_cast<char>(c);
    std::fclose(file);
    return text;
  }

  fs::path home;
  fs::path dir;
};

TEST_F(InputFiles, FoundInTheCurrentDirectoryThenBesideTheAnalysisFile) {
  write("both.dat", "");
  write("sub/both.dat", "");
  write("sub/beside.dat", "");
  write("sub/deeper/low.dat", "");
  fs::create_directories("sub/folder.dat");
  const std::string absolute = (dir / "sub" / "beside.dat").string();
  struct Case {
    std::string name, analysis, expected;
  } cases[] = {
      {"both.dat", "sub/fit.qvf", "both.dat"},            // the current directory comes first
      {"beside.dat", "sub/fit.qvf", "sub/beside.dat"},    // then the analysis file's directory
      {"deeper/low.dat", "sub/fit.qvf", "sub/deeper/low.dat"},
      {"beside.dat", "fit.qvf", "beside.dat"},            // an analysis file here has no other place
      {"none.dat", "sub/fit.qvf", "none.dat"},            // found nowhere: the name as given
      {"folder.dat", "sub/fit.qvf", "folder.dat"},        // a directory is no file
      {absolute, "elsewhere/fit.qvf", absolute},
      {"", "sub/fit.qvf", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(input_file_path(c.name, c.analysis), c.expected) << c.name << " for " << c.analysis;
  }
}

TEST_F(InputFiles, AByteOrderMarkIsPassedOver) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::pair<std::string, std::string> cases[] = {
      {mark + "1 2\r\n", "1 2\r\n"},
      {mark, ""},
      {"1 2\n", "1 2\n"},
      {"\xEF\xBB" "x", "\xEF\xBB" "x"},  // not the whole mark: the text as it is
      {"x" + mark, "x" + mark},          // only at the start
      {"", ""},
  };
  for (const auto& [written, read] : cases) {
    write("text.dat", written);
    std::FILE* file = open_input_file("text.dat");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(contents(file), read);
  }
  EXPECT_EQ(open_input_file("sub"), nullptr);
  EXPECT_EQ(open_input_file("absent.dat"), nullptr);
}

}  // namespace
