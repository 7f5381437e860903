// plot_fonts_test.cpp - where the plots' typefaces come from: the font file
// found by the search, the built-in typefaces when there is none, and the
// one message about a font file that cannot be read.  Whole analyses from
// tests/fixtures/plot are run and their pictures read back.
#include "plot/plot_fonts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "plot/draw_plots.h"
#include "plot/svg_check.h"
#include "support/analysis_runner.h"
#include "support/drawing_support.h"

namespace {

const std::string kFixtures = std::string(QARTO_FIXTURES) + "/plot/";
const std::string kShare = std::string(QARTO_FIXTURES) + "/../../share";

// Each test sets $QARTO and the data directories as it needs them; they are
// put back afterwards.
class PlotFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* value = std::getenv("QARTO");
    hadQarto = value != nullptr;
    if (hadQarto) savedQarto = value;
    savedFallbacks = fontFallbackDirectories;
  }
  void TearDown() override {
    if (hadQarto) ::setenv("QARTO", savedQarto.c_str(), 1);
    else ::unsetenv("QARTO");
    fontFallbackDirectories = savedFallbacks;
  }
  bool hadQarto = false;
  std::string savedQarto;
  std::vector<std::string> savedFallbacks;
};

std::string fixture(const std::string& name) { return read_file(kFixtures + name); }

RunOutput run_fixture(const std::string& name, const ExtraFiles& extra = {}) {
  reset_plots();
  return run_analysis(fixture(name), extra);
}

int picture_count(const RunOutput& run) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(run.directory)) {
    if (entry.path().extension() == ".svg") ++count;
  }
  return count;
}

bool has_text(const RunOutput& run, int number, const std::string& text) {
  return !texts_equal(read_svg(read_file(run.directory + "/test-" + std::to_string(number) + ".svg")), text).empty();
}

// The shipped font file with the helv typeface drawn in another family, so
// that a picture tells which file its typefaces came from.
std::string font_with_family(const std::string& family) {
  const std::string font = read_file(kShare + "/QARTO.FON");
  const std::size_t line = font.find("\nhelv ");
  const std::size_t bar = font.rfind('|', font.find('\n', line + 1));
  return font.substr(0, bar + 1) + " " + family + font.substr(font.find('\n', line + 1));
}

// The family of the first text of a picture.
std::string text_family(const RunOutput& run, int number) {
  const std::string svg = read_file(run.directory + "/test-" + std::to_string(number) + ".svg");
  const std::size_t at = svg.find("font-family=\"");
  if (at == std::string::npos) return "";
  const std::size_t start = at + 13;
  return svg.substr(start, svg.find('"', start) - start);
}

const std::string kFontWarning = "\nWarning: Unable to read the font file ";
const std::string kQartoAdvice =
    "Set the QARTO environment variable to the directory that holds QARTO.FON, or to the font file itself.\n";
const std::string kBuiltIn = "The plots use the typefaces built into QARTO.\n";

// With no font file anywhere the typefaces built into the program draw the
// plots, and nothing is said about it.
TEST_F(PlotFonts, WithoutAFontFileTheBuiltInTypefacesDraw) {
  ::unsetenv("QARTO");
  fontFallbackDirectories.clear();
  const RunOutput run = run_fixture("residual.qvf");
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  EXPECT_EQ(run.screen.find("font file"), std::string::npos) << run.screen;
  ASSERT_EQ(picture_count(run), 2);
  EXPECT_TRUE(has_text(run, 1, "Residuals < 0 & > 0"));
  // The shipped file's helv family, its quotes written as references.
  EXPECT_EQ(text_family(run, 1),
            "Helvetica, Arial, &apos;Liberation Sans&apos;, &apos;Nimbus Sans&apos;, &apos;DejaVu Sans&apos;, "
            "sans-serif");
}

// A font file that cannot be read is reported once in a run of two plots,
// naming the QARTO variable, and the plots are drawn all the same: with the
// built-in typefaces, or with a font file found later in the search.
TEST_F(PlotFonts, AnUnreadableFontFileIsReportedOnce) {
  fontFallbackDirectories.clear();
  const std::string mine = font_with_family("Mine");
  struct Case {
    const char* qarto;
    ExtraFiles files;
    std::string named;  // the file the message names
    std::string uses;   // the message's last line
    const char* family;
  } cases[] = {
      {"test.qvf", {}, "test.qvf", kBuiltIn, "Helvetica"},  // no font file
      {"none", {}, "none", kBuiltIn, "Helvetica"},          // nothing there
      {"fonts", {{"fonts/keep", ""}}, "fonts/QARTO.FON", kBuiltIn, "Helvetica"},  // a directory without it
      {"none", {{"QARTO.FON", mine}}, "none", "The plots use the font file QARTO.FON.\n", "Mine"},
      {nullptr, {{"QARTO.FON/keep", ""}}, "QARTO.FON", kBuiltIn, "Helvetica"},  // a directory in its place
  };
  for (const Case& c : cases) {
    if (c.qarto == nullptr) ::unsetenv("QARTO");
    else ::setenv("QARTO", c.qarto, 1);
    const RunOutput run = run_fixture("residual.qvf", c.files);
    const std::string message = kFontWarning + c.named + ".\n" + kQartoAdvice + c.uses;
    ASSERT_EQ(run.exitCode, 0) << run.screen;
    EXPECT_EQ(count_of(run.screen, message), 1) << run.screen;
    EXPECT_EQ(count_of(run.screen, "Unable to read the font file"), 1) << run.screen;
    EXPECT_EQ(count_of(run.listing, message), 1);
    EXPECT_EQ(run.screen.find("AUTOEXEC"), std::string::npos);
    EXPECT_EQ(picture_count(run), 2);
    EXPECT_EQ(text_family(run, 2).rfind(c.family, 0), 0u) << text_family(run, 2);
  }
}

TEST_F(PlotFonts, WhereTheFontIsFound) {
  const std::string font = font_with_family("Found");
  fontFallbackDirectories.clear();
  struct Place {
    const char* qarto;  // null: unset
    ExtraFiles files;
  } places[] = {
      {nullptr, {{"QARTO.FON", font}}},               // the current directory
      {"fonts.d", {{"fonts.d/QARTO.FON", font}}},     // a directory with a '.' in its name
      {"fonts.d/  ", {{"fonts.d/QARTO.FON", font}}},  // blanks at the end are not part of it
      {"fonts/", {{"fonts/QARTO.FON", font}}},
      {"my.fon", {{"my.fon", font}}},                 // the full name of the file
      {"", {{"QARTO.FON", font}}},                    // set but empty: as if unset
      // $QARTO comes first: the current directory's file is not used.
      {"fonts", {{"fonts/QARTO.FON", font}, {"QARTO.FON", font_with_family("Other")}}},
  };
  for (const Place& place : places) {
    if (place.qarto == nullptr) ::unsetenv("QARTO");
    else ::setenv("QARTO", place.qarto, 1);
    const RunOutput run = run_fixture("function.qvf", place.files);
    const std::string where = place.qarto ? place.qarto : "(unset)";
    EXPECT_EQ(run.screen.find("font file"), std::string::npos) << where;
    EXPECT_EQ(picture_count(run), 1) << where;
    EXPECT_EQ(text_family(run, 1), "Found") << where;
  }
  // The data directories after those two places, in their order.
  ::unsetenv("QARTO");
  const std::string first = temp_directory("qarto-fonts"), second = temp_directory("qarto-fonts");
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  std::ofstream(second + "/QARTO.FON") << font;
  fontFallbackDirectories = {"", first, second};
  const RunOutput run = run_fixture("function.qvf");
  EXPECT_EQ(text_family(run, 1), "Found");
  fontFallbackDirectories = savedFallbacks;
  EXPECT_EQ(picture_count(run_fixture("function.qvf")), 1);
}

// The first data directory is ../share/qarto beside the executable, so an
// installed copy moved to another prefix keeps its own font file.
TEST_F(PlotFonts, TheFontBesideTheExecutable) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  ASSERT_FALSE(error);
  ASSERT_FALSE(savedFallbacks.empty());
  EXPECT_EQ(std::filesystem::path(savedFallbacks[0]), (self.parent_path().parent_path() / "share" / "qarto"));

  // The program itself, copied to a prefix of its own with a font file of
  // its own, and run where no other font file is found first.
  const std::string directory = temp_directory("qarto-fonts");
  const std::string prefix = directory + "/moved";
  std::filesystem::create_directories(prefix + "/bin");
  std::filesystem::create_directories(prefix + "/share/qarto");
  std::filesystem::copy_file(QARTO_EXE, prefix + "/bin/qarto");
  std::ofstream(prefix + "/share/qarto/QARTO.FON") << font_with_family("Moved");
  std::filesystem::create_directories(directory + "/work");
  std::ofstream(directory + "/work/test.qvf") << fixture("function.qvf");
  const std::string command = "cd '" + directory + "/work' && env -u QARTO '" + prefix +
                              "/bin/qarto' test.qvf </dev/null >screen.out 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string svg = read_file(directory + "/work/test-1.svg");
  EXPECT_NE(svg.find("font-family=\"Moved\""), std::string::npos) << read_file(directory + "/work/screen.out");
}

}  // namespace
