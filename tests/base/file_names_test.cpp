// file_names_test.cpp - default extensions and the derived listing name.
#include "base/file_names.h"

#include <gtest/gtest.h>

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

}  // namespace
