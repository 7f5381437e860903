// name_hints.h - the "did you mean" hint of a name that is not declared:
// the closest keyword or declared name by edit distance.
//
// The distance is the optimal string alignment distance (Levenshtein's
// insertions, deletions and substitutions, and transpositions of two
// neighbouring characters), with upper and lower case counted as the same
// letter, since QARTO's names and keywords ignore case.
#pragma once

#include <cstdint>
#include <string>

// The work allowed to the hints of one run, in cells of the distance table;
// past it no more hints are given, so that a file of a hundred thousand
// names and a hundred thousand undefined ones still compiles in a moment.
constexpr std::int64_t MAX_HINT_WORK = 200'000'000;

// The distance of two names ignoring case, or `limit` + 1 when it is larger
// than `limit`.  `work` (when not null) is increased by the table cells
// computed, and one for a pair whose lengths alone tell; a table that would
// pass MAX_HINT_WORK is not computed, and `work` is then set to it.
int name_distance(const std::string& a, const std::string& b, int limit, std::int64_t* work = nullptr);

// The largest distance at which a candidate is offered for a name of this
// many characters: names of one or two characters get a hint only for a
// candidate equal but for case, names of three to five characters for one
// edit, longer names for two.
int hint_limit(std::size_t length);

// The search for the closest candidate to one name.  Candidates are
// considered one by one; a later one replaces the best only when it is
// strictly closer, so the order of consideration breaks ties.
struct HintSearch {
  std::string name;              // the name that was not found
  int limit = 0;                 // hint_limit of the name
  int bestDistance = 0;          // limit + 1 while nothing is close enough
  std::string best;              // the closest candidate so far, as it is to be shown
  int bestTag = 0;               // the caller's tag of that candidate
  std::int64_t* work = nullptr;  // the run's hint work, checked against MAX_HINT_WORK
};

HintSearch start_hint_search(const std::string& name, std::int64_t* work);
// False once the run's hint work is used up: the search is then given up.
bool hint_work_left(const HintSearch& search);
// `shown` is how the candidate is written in the hint; `tag` is kept with it.
void consider_candidate(HintSearch& search, const std::string& candidate, const std::string& shown, int tag);
