// name_hints.cpp - the "did you mean" hint of a name that is not declared.
//
// The distance is the optimal string alignment distance (Damerau's
// transposition added to Levenshtein's three edits, no substring edited
// twice), computed by the usual dynamic program over rows of the table.
#include "lang/name_hints.h"

#include <algorithm>
#include <vector>

namespace {

char folded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

int name_distance(const std::string& a, const std::string& b, int limit, std::int64_t* work) {
  const int beyond = limit + 1;
  std::size_t n = a.size();
  std::size_t m = b.size();
  std::size_t gap = n > m ? n - m : m - n;
  // Every extra character costs one insertion or deletion.
  if (work != nullptr) {
    // A candidate passed over by its length alone still counts as one cell.
    std::int64_t cells = gap > static_cast<std::size_t>(limit) ? 1 : static_cast<std::int64_t>((n + 1) * (m + 1));
    if (*work > MAX_HINT_WORK - cells) {
      *work = MAX_HINT_WORK;
      return beyond;
    }
    *work += cells;
  }
  if (gap > static_cast<std::size_t>(limit)) return beyond;
  // Rows i - 2, i - 1 and i of the table; cell j is the distance of the
  // first i characters of a and the first j of b.
  std::vector<int> before(m + 1), previous(m + 1), row(m + 1);
  for (std::size_t j = 0; j <= m; ++j) previous[j] = static_cast<int>(j);
  int previousLeast = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    row[0] = static_cast<int>(i);
    int least = row[0];
    for (std::size_t j = 1; j <= m; ++j) {
      int cost = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
      int best = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1])) {
        best = std::min(best, before[j - 2] + 1);
      }
      row[j] = best;
      least = std::min(least, best);
    }
    // A cell is at least the least of the row above it or one more than the
    // least of the row two above; two rows past the limit end the search.
    if (least > limit && previousLeast > limit) return beyond;
    previousLeast = least;
    std::swap(before, previous);
    std::swap(previous, row);
  }
  return std::min(previous[m], beyond);
}

int hint_limit(std::size_t length) {
  if (length <= 2) return 0;
  if (length <= 5) return 1;
  return 2;
}

HintSearch start_hint_search(const std::string& name, std::int64_t* work) {
  HintSearch search;
  search.name = name;
  search.limit = hint_limit(name.size());
  search.bestDistance = search.limit + 1;
  search.work = work;
  return search;
}

bool hint_work_left(const HintSearch& search) { return search.work == nullptr || *search.work < MAX_HINT_WORK; }

void consider_candidate(HintSearch& search, const std::string& candidate, const std::string& shown, int tag) {
  if (search.bestDistance == 0 || !hint_work_left(search)) return;
  int distance = name_distance(search.name, candidate, search.bestDistance - 1, search.work);
  if (distance >= search.bestDistance) return;
  search.bestDistance = distance;
  search.best = shown;
  search.bestTag = tag;
}
