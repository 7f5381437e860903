// The edit distance of names and the choice of the closest candidate.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "lang/name_hints.h"

namespace {

struct DistanceCase {
  const char* a;
  const char* b;
  int limit;
  int distance;  // counted by hand; limit + 1 when larger than the limit
};

const DistanceCase distances[] = {
    {"abc", "ABC", 2, 0},               // case is no difference
    {"paramters", "parameters", 2, 1},  // one letter left out
    {"FUCNTION", "function", 2, 1},     // two neighbours swapped
    {"hlfsta", "halfsat", 2, 2},        // a letter left out and a swap
    {"flaw", "lawn", 2, 2},             // f deleted, n inserted
    {"kitten", "sitting", 3, 3},        // two substitutions and an insertion
    {"kitten", "sitting", 2, 3},        // beyond the limit
    {"ca", "abc", 3, 3},                // no substring is edited twice: not 2
    {"", "abc", 3, 3},
    {"x", "", 1, 1},
    {"a", "abcd", 2, 3},                // the lengths alone exceed the limit
    {"zzzzzz", "aaaaaa", 1, 2},
    {"v99999", "variables", 2, 3},
};

TEST(NameDistance, CountsEditsIgnoringCase) {
  for (const DistanceCase& c : distances) {
    EXPECT_EQ(name_distance(c.a, c.b, c.limit), c.distance) << c.a << " / " << c.b << " within " << c.limit;
    EXPECT_EQ(name_distance(c.b, c.a, c.limit), c.distance) << c.b << " / " << c.a << " within " << c.limit;
  }
}

TEST(NameDistance, CountsItsWorkAndStopsAtTheRunsAllowance) {
  std::int64_t work = 0;
  EXPECT_EQ(name_distance("abc", "abd", 1, &work), 1);
  EXPECT_EQ(work, 16);  // a table of 4 by 4 cells
  work = MAX_HINT_WORK - 15;
  EXPECT_EQ(name_distance("abc", "abc", 1, &work), 2);
  EXPECT_EQ(work, MAX_HINT_WORK);
}

TEST(HintLimit, GrowsWithTheLengthOfTheName) {
  const std::pair<std::size_t, int> limits[] = {{1, 0}, {2, 0}, {3, 1}, {5, 1}, {6, 2}, {30, 2}};
  for (const auto& [length, limit] : limits) EXPECT_EQ(hint_limit(length), limit) << length;
}

TEST(HintSearch, TheFirstOfTheClosestWinsAndCaseAloneBeatsEverything) {
  std::int64_t work = 0;
  HintSearch search = start_hint_search("rate3", &work);
  consider_candidate(search, "conc", "conc", 1);
  EXPECT_TRUE(search.best.empty());
  consider_candidate(search, "rate1", "rate1", 2);
  consider_candidate(search, "rate2", "rate2", 3);
  EXPECT_EQ(search.best, "rate1");
  EXPECT_EQ(search.bestTag, 2);
  EXPECT_EQ(search.bestDistance, 1);
  consider_candidate(search, "RATE3", "RATE3", 4);
  EXPECT_EQ(search.best, "RATE3");
  EXPECT_EQ(search.bestDistance, 0);
}

TEST(HintSearch, ShortNamesGetAHintOnlyForACaseDifference) {
  HintSearch search = start_hint_search("k", nullptr);
  consider_candidate(search, "km", "km", 0);
  EXPECT_TRUE(search.best.empty());
  consider_candidate(search, "K", "K", 0);
  EXPECT_EQ(search.best, "K");
}

}  // namespace
