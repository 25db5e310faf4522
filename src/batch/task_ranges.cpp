#include "batch/task_ranges.h"

#include <algorithm>
#include <map>

TaskRange taskRange(const std::vector<int64_t>& articles, const std::vector<std::string>& folders,
                    int64_t task, int64_t tasks) {
  const size_t rows = articles.size();
  // The last row of each folder: a group of rows runs on at least to it.
  std::map<std::string, size_t> lastOfFolder;
  for (size_t i = 0; i < rows && i < folders.size(); ++i) lastOfFolder[folders[i]] = i;

  int64_t total = 0;
  for (int64_t n : articles) total += n;

  // Each group of rows goes to the task its first article falls in when the
  // articles are spread evenly over the tasks.
  TaskRange range;
  int64_t before = 0;
  size_t groupStart = 0;
  size_t reach = 0;
  for (size_t i = 0; i < rows; ++i) {
    if (i < folders.size()) reach = std::max(reach, lastOfFolder[folders[i]]);
    if (i < reach) continue;
    int64_t groupArticles = 0;
    for (size_t r = groupStart; r <= i; ++r) groupArticles += articles[r];
    const int64_t owner =
        total == 0 ? 0 : static_cast<int64_t>(static_cast<__int128>(before) * tasks / total);
    if (std::min(owner, tasks - 1) == task) {
      if (range.count == 0) range.first = groupStart;
      range.count += i + 1 - groupStart;
      range.articles += groupArticles;
    }
    before += groupArticles;
    groupStart = i + 1;
  }
  return range;
}
