/*
 * Keeps one process-wide hook for each kind of seam; while it is null, the initial value, points
 * do nothing and no thread is refused.
 */
#include "base/seams.h"

#include <atomic>

namespace seams {
namespace {

std::atomic<PointHook> g_pointHook{nullptr};
std::atomic<ThreadStartHook> g_threadStartHook{nullptr};

}  // namespace

void setPointHook(PointHook hook) { g_pointHook.store(hook); }

void setThreadStartHook(ThreadStartHook hook) { g_threadStartHook.store(hook); }

void reached(std::string_view point) {
  // Loaded once, so that a hook cleared by another thread cannot turn null between test and call.
  if (PointHook hook = g_pointHook.load(std::memory_order_relaxed)) hook(point);
}

bool refuseThreadStart(std::string_view kind) {
  ThreadStartHook hook = g_threadStartHook.load(std::memory_order_relaxed);
  return hook != nullptr && hook(kind);
}

}  // namespace seams
