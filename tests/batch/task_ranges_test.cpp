// Task ranges: contiguous, covering every row once, balanced by articles,
// and never parting rows whose sites share a folder.
#include "batch/task_ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> distinctFolders(size_t n) {
  std::vector<std::string> folders;
  for (size_t i = 0; i < n; ++i) folders.push_back("site-" + std::to_string(i));
  return folders;
}

// Each range is computed by a separate call from the same inputs, with nothing carried over from
// the task before, so the ranges have to fit together by calculation alone.
std::vector<TaskRange> allRanges(const std::vector<int64_t>& articles,
                                 const std::vector<std::string>& folders, int64_t tasks) {
  std::vector<TaskRange> ranges;
  for (int64_t task = 0; task < tasks; ++task) {
    ranges.push_back(taskRange(articles, folders, task, tasks));
  }
  return ranges;
}

// Every row in exactly one range, the ranges in task order.
void expectCover(const std::vector<TaskRange>& ranges, size_t rows) {
  size_t next = 0;
  for (const TaskRange& range : ranges) {
    // An empty range covers no row, so its start is left unchecked.
    if (range.count == 0) continue;
    EXPECT_EQ(range.first, next);
    next = range.first + range.count;
  }
  // The comparison in the loop finds gaps and overlaps; this one finds rows left over after the
  // last range.
  EXPECT_EQ(next, rows);
}

TEST(TaskRanges, EqualSitesAreSpreadEvenly) {
  const std::vector<int64_t> articles(12, 100);
  const std::vector<std::string> folders = distinctFolders(12);
  for (int64_t tasks = 1; tasks <= 13; ++tasks) {
    SCOPED_TRACE(tasks);
    const std::vector<TaskRange> ranges = allRanges(articles, folders, tasks);
    expectCover(ranges, 12);
    for (const TaskRange& range : ranges) {
      // The bound is the even share rounded up: 12 rows in 5 tasks give (12 + 4) / 5 = 3. With 13
      // tasks it is 1, so one task stays empty.
      EXPECT_LE(range.count, (12 + tasks - 1) / tasks);
      EXPECT_EQ(range.articles, static_cast<int64_t>(range.count) * 100);
    }
  }
}

TEST(TaskRanges, AShortLastSiteWeighsByItsArticles) {
  // 100, 100, 100, 45 in two tasks: 200 and 145, not 300 and 45.
  const std::vector<TaskRange> ranges = allRanges({100, 100, 100, 45}, distinctFolders(4), 2);
  EXPECT_EQ(ranges[0].count, 2u);
  EXPECT_EQ(ranges[1].articles, 145);
}

TEST(TaskRanges, RowsSharingAFolderAndTheRowsBetweenStayInOneTask) {
  const std::vector<int64_t> articles(8, 10);
  std::vector<std::string> folders = distinctFolders(8);
  // Rows 2 and 5 now share a folder. As ranges are contiguous, rows 3 and 4 must go with them,
  // which leaves five units to hand out, and at least four of nine tasks get nothing.
  folders[5] = folders[2];
  for (int64_t tasks = 1; tasks <= 9; ++tasks) {
    SCOPED_TRACE(tasks);
    const std::vector<TaskRange> ranges = allRanges(articles, folders, tasks);
    expectCover(ranges, 8);
    for (const TaskRange& range : ranges) {
      // The range holding row 2 must also hold row 5, so its end, which is exclusive, is at least
      // 6.
      if (range.count > 0 && range.first <= 2 && 2 < range.first + range.count) {
        EXPECT_GE(range.first + range.count, 6u);
      }
    }
  }
}

TEST(TaskRanges, NoRowsGiveEmptyTasks) {
  for (const TaskRange& range : allRanges({}, {}, 3)) EXPECT_EQ(range.count, 0u);
}

}  // namespace
