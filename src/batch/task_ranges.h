// Cutting the planned rows into the contiguous ranges of a job's tasks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TaskRange {
  size_t first = 0;  // the first row
  size_t count = 0;  // rows from `first`; 0 for a task without rows
  int64_t articles = 0;
};

// The range of task `task` (0 to tasks-1) of `tasks`, over rows whose chunks
// hold `articles` and whose site folders have the keys `folders`. Ranges
// follow each other in row order, cover every row once and are balanced by
// articles; rows whose sites share a folder, and every row between them,
// fall in one range, so that a site written over another is written after
// it, by the same task, as in one run.
TaskRange taskRange(const std::vector<int64_t>& articles, const std::vector<std::string>& folders,
                    int64_t task, int64_t tasks);
