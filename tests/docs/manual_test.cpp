// manual_test.cpp - the user manual and the README show what QARTO really prints.
//
// docs/manual.md (and the tour of README.md) mark every quoted listing,
// screen text, output file and analysis file with an HTML comment on the
// line before its fenced block:
//
//   <!-- listing: examples/getting-started.qvf -->   the example's listing
//   <!-- screen: examples/cooling-curve.qvf -->      what it shows on the screen
//   <!-- file: examples/repeated-doses.qvf repeated-doses.par -->
//                                                    a file the example writes
//   <!-- source: examples/room.inc -->               the text of an example file
//   <!-- analysis: mistakes -->                      an analysis file given in
//                                                    the manual itself; "listing:
//                                                    mistakes" then quotes its run
//
// A quoted run must end with exit status 0, unless its marker ends in
// "exit N" (<!-- listing: mistakes exit 2 -->): then with N.
//
// Each example is run with the built qarto in a directory of its own that
// holds a copy of the example's directory, as a user would run it there.
// A block's lines must appear in the program's text in the same order and
// without gaps, except where the block has a line "..." (lines left out).
// Trailing blanks are not compared.  Every analysis file under examples/ must
// be named in the manual.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/analysis_runner.h"

namespace {

namespace fs = std::filesystem;

const fs::path examplesDirectory = fs::path(QARTO_EXAMPLES).lexically_normal();
const fs::path projectDirectory = examplesDirectory.parent_path();
const fs::path manualPath = projectDirectory / "docs" / "manual.md";
const fs::path readmePath = projectDirectory / "README.md";

std::string without_trailing_blanks(std::string line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
  return line;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(without_trailing_blanks(line));
  return lines;
}

struct Block {
  std::string kind;    // listing, screen, file, source or analysis
  std::string target;  // examples/NAME.qvf, a file under examples/, or an analysis name
  std::string file;    // for "file": the name of the written file
  int manualLine = 0;  // the marker's line in its document, from 1
  int exitStatus = 0;  // the exit status the quoted run ends with
  std::vector<std::string> lines;
  std::string document;  // manual.md or README.md
};

// The kind, target, file and exit status of a marker line
// "<!-- KIND: TARGET [FILE] [exit N] -->"; none when the line is no marker.
std::optional<Block> marker_of(const std::string& line) {
  const std::string open = "<!--", close = "-->";
  if (line.size() < open.size() + close.size() || line.rfind(open, 0) != 0 ||
      line.compare(line.size() - close.size(), close.size(), close) != 0) {
    return std::nullopt;
  }
  std::istringstream words(line.substr(open.size(), line.size() - open.size() - close.size()));
  std::string head;
  words >> head;
  const std::size_t colon = head.find(':');
  if (colon == std::string::npos) return std::nullopt;
  Block block;
  block.kind = head.substr(0, colon);
  if (block.kind != "listing" && block.kind != "screen" && block.kind != "file" && block.kind != "source" &&
      block.kind != "analysis") {
    return std::nullopt;
  }
  std::vector<std::string> rest;
  if (colon + 1 < head.size()) rest.push_back(head.substr(colon + 1));
  for (std::string word; words >> word;) rest.push_back(word);
  if (rest.size() >= 3 && rest[rest.size() - 2] == "exit") {
    const std::string& status = rest.back();
    if (status.empty() || status.find_first_not_of("0123456789") != std::string::npos || status.size() > 3) {
      return std::nullopt;
    }
    block.exitStatus = std::stoi(status);
    rest.resize(rest.size() - 2);
  }
  if (rest.empty() || rest.size() > 2) return std::nullopt;
  block.target = rest[0];
  if (rest.size() == 2) block.file = rest[1];
  return block;
}

// The marked blocks of the manual, in order; a marker without a fenced block
// right after it (blank lines aside) is reported as a failure.
std::vector<Block> marked_blocks(const std::vector<std::string>& manual) {
  std::vector<Block> blocks;
  for (std::size_t i = 0; i < manual.size(); ++i) {
    std::optional<Block> marker = marker_of(manual[i]);
    if (!marker) {
      EXPECT_EQ(manual[i].rfind("<!-- listing", 0), std::string::npos) << "malformed marker on line " << i + 1;
      continue;
    }
    Block block = *marker;
    block.manualLine = static_cast<int>(i + 1);
    std::size_t k = i + 1;
    while (k < manual.size() && manual[k].empty()) ++k;
    if (k == manual.size() || manual[k].rfind("```", 0) != 0) {
      ADD_FAILURE() << "no fenced block after the marker on line " << block.manualLine;
      continue;
    }
    for (++k; k < manual.size() && manual[k].rfind("```", 0) != 0; ++k) block.lines.push_back(manual[k]);
    if (k == manual.size()) ADD_FAILURE() << "unclosed fenced block after line " << block.manualLine;
    EXPECT_EQ(block.kind == "file", !block.file.empty()) << "line " << block.manualLine;
    blocks.push_back(block);
    i = k;
  }
  return blocks;
}

// Where `excerpt` fails to appear in `text` (its chunks between "..." lines
// in order, each without gaps), or nothing when it appears.
std::optional<std::string> missing_part(const std::vector<std::string>& excerpt, const std::vector<std::string>& text) {
  std::vector<std::vector<std::string>> chunks(1);
  for (const std::string& line : excerpt) {
    if (line == "...") chunks.emplace_back();
    else chunks.back().push_back(without_trailing_blanks(line));
  }
  std::size_t from = 0;
  for (const auto& chunk : chunks) {
    if (chunk.empty()) continue;
    bool found = false;
    for (std::size_t start = from; start + chunk.size() <= text.size() && !found; ++start) {
      bool all = true;
      for (std::size_t k = 0; k < chunk.size() && all; ++k) all = text[start + k] == chunk[k];
      if (all) {
        found = true;
        from = start + chunk.size();
      }
    }
    if (!found) {
      std::string shown;
      for (const std::string& line : chunk) shown += line + "\n";
      return shown;
    }
  }
  return std::nullopt;
}

// Every file of a directory (not its subdirectories), for a run there.
ExtraFiles files_of(const fs::path& directory) {
  ExtraFiles files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.is_regular_file()) files.emplace_back(entry.path().filename().string(), read_file(entry.path()));
  }
  return files;
}

struct ExampleRun {
  RunOutput output;
  std::string listing;
};

// Runs the analyses that the blocks quote, each once, with the built
// program, the font of the project's share directory and no standard input.
class Runs {
 public:
  explicit Runs(const std::vector<Block>& blocks) {
    for (const Block& block : blocks) {
      if (block.kind == "analysis") analyses_[block.target] = block.lines;
    }
  }
  ~Runs() {
    for (auto& [name, run] : runs_) {
      std::error_code ignored;
      fs::remove_all(run.output.directory, ignored);
    }
  }
  Runs(const Runs&) = delete;
  Runs& operator=(const Runs&) = delete;

  // The run of an example path or of an analysis of the manual; none when
  // the target names neither.
  const ExampleRun* run(const std::string& target) {
    auto done = runs_.find(target);
    if (done != runs_.end()) return &done->second;
    std::string name;
    ExtraFiles files;
    if (target.rfind("examples/", 0) == 0) {
      fs::path path = projectDirectory / target;
      if (!fs::is_regular_file(path)) return nullptr;
      name = path.filename().string();
      files = files_of(path.parent_path());
    } else {
      auto analysis = analyses_.find(target);
      if (analysis == analyses_.end()) return nullptr;
      name = target + ".qvf";
      std::string text;
      for (const std::string& line : analysis->second) text += line + "\n";
      files.emplace_back(name, text);
    }
    const std::string listingName = fs::path(name).replace_extension(".lst").string();
    ExampleRun run;
    run.output = with_font([&] { return run_qarto_exe({name}, files, listingName); });
    run.listing = run.output.listing;
    return &(runs_[target] = run);
  }

 private:
  template <typename F>
  static RunOutput with_font(F f) {
    const char* previous = std::getenv("QARTO");
    std::optional<std::string> saved;
    if (previous != nullptr) saved = previous;
    ::setenv("QARTO", (projectDirectory / "share").c_str(), 1);
    RunOutput output = f();
    if (saved) ::setenv("QARTO", saved->c_str(), 1);
    else ::unsetenv("QARTO");
    return output;
  }

  std::map<std::string, std::vector<std::string>> analyses_;
  std::map<std::string, ExampleRun> runs_;
};

std::vector<std::string> document_lines(const fs::path& path) {
  std::string text = read_file(path);
  EXPECT_FALSE(text.empty()) << "cannot read " << path;
  return lines_of(text);
}

// The marked blocks of the manual, then those of the README.
std::vector<Block> documented_blocks() {
  std::vector<Block> blocks;
  for (const fs::path& path : {manualPath, readmePath}) {
    for (Block& block : marked_blocks(document_lines(path))) {
      block.document = path.filename().string();
      blocks.push_back(std::move(block));
    }
  }
  return blocks;
}

TEST(Manual, QuotedOutputIsWhatTheProgramPrints) {
  const std::vector<Block> blocks = documented_blocks();
  Runs runs(blocks);
  int checked = 0;
  for (const Block& block : blocks) {
    if (block.kind != "listing" && block.kind != "screen" && block.kind != "file") continue;
    SCOPED_TRACE(block.document + " line " + std::to_string(block.manualLine) + ": " + block.kind + " of " +
                 block.target);
    const ExampleRun* run = runs.run(block.target);
    ASSERT_NE(run, nullptr) << "no such example or analysis: " << block.target;
    EXPECT_EQ(run->output.exitCode, block.exitStatus);
    std::string text = block.kind == "listing"  ? run->listing
                       : block.kind == "screen" ? run->output.screen
                                                : read_file(fs::path(run->output.directory) / block.file);
    EXPECT_FALSE(text.empty()) << "the run wrote no " << (block.kind == "file" ? block.file : block.kind);
    if (auto missing = missing_part(block.lines, lines_of(text))) {
      ADD_FAILURE() << "the program does not print these lines:\n"
                    << *missing << "\n---- it printed:\n"
                    << text;
    }
    ++checked;
  }
  EXPECT_GE(checked, 10) << "the manual quotes too few listings";
}

TEST(Manual, QuotedAnalysisFilesAreTheExamples) {
  int checked = 0;
  for (const Block& block : documented_blocks()) {
    if (block.kind != "source") continue;
    SCOPED_TRACE(block.document + " line " + std::to_string(block.manualLine) + ": " + block.target);
    ASSERT_EQ(block.target.rfind("examples/", 0), 0u);
    const std::string text = read_file(projectDirectory / block.target);
    ASSERT_FALSE(text.empty()) << "cannot read " << block.target;
    if (auto missing = missing_part(block.lines, lines_of(text))) {
      ADD_FAILURE() << "the example does not hold these lines:\n" << *missing;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(Manual, NamesEveryExample) {
  const std::string manual = read_file(manualPath);
  int count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(examplesDirectory)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".qvf") continue;
    ++count;
    const std::string name = entry.path().lexically_relative(examplesDirectory).generic_string();
    EXPECT_NE(manual.find(name), std::string::npos) << "the manual does not name examples/" << name;
  }
  EXPECT_GT(count, 0);
}

TEST(Manual, MarkersNameKindTargetFileAndStatus) {
  struct Case {
    const char* line;
    bool marker;
    const char* kind;
    const char* target;
    const char* file;
    int exitStatus;
  } cases[] = {
      {"<!-- listing: examples/a.qvf -->", true, "listing", "examples/a.qvf", "", 0},
      {"<!--listing:examples/a.qvf-->", true, "listing", "examples/a.qvf", "", 0},
      {"<!-- file: examples/a.qvf a.par -->", true, "file", "examples/a.qvf", "a.par", 0},
      {"<!-- file: examples/a.qvf a.par exit 3 -->", true, "file", "examples/a.qvf", "a.par", 3},
      {"<!-- listing: mistakes exit 2 -->", true, "listing", "mistakes", "", 2},
      // A file may be called "exit" when no status follows it.
      {"<!-- file: examples/a.qvf exit -->", true, "file", "examples/a.qvf", "exit", 0},
      {"<!-- listing: mistakes exit two -->", false, "", "", "", 0},
      {"<!-- listing: a b c -->", false, "", "", "", 0},
      {"<!-- listing: -->", false, "", "", "", 0},
      {"<!-- note: a -->", false, "", "", "", 0},
      {"<!-- listing: a", false, "", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<Block> block = marker_of(c.line);
    ASSERT_EQ(block.has_value(), c.marker);
    if (!block) continue;
    EXPECT_EQ(block->kind, c.kind);
    EXPECT_EQ(block->target, c.target);
    EXPECT_EQ(block->file, c.file);
    EXPECT_EQ(block->exitStatus, c.exitStatus);
  }
}

TEST(Manual, ExcerptsMatchOnlyWhatTheyQuote) {
  // The matcher itself: lines in order, gaps only at "...", trailing blanks ignored.
  const std::vector<std::string> text = lines_of("a\nb  \nc\nd\ne\n");
  EXPECT_FALSE(missing_part({"b", "c"}, text));
  EXPECT_FALSE(missing_part({"a", "...", "d", "e"}, text));
  EXPECT_TRUE(missing_part({"a", "c"}, text));
  EXPECT_TRUE(missing_part({"d", "...", "b"}, text));
  EXPECT_TRUE(missing_part({"f"}, text));
}

}  // namespace
