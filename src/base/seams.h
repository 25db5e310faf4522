// Places where a test program can step into a run: a named point reached
// (to raise a signal there, say) and a thread about to start (to refuse
// it, as a system out of threads would). The program itself never sets a
// hook, so each place costs it one test of a null pointer.
#pragma once

#include <string_view>

namespace seams {

using PointHook = void (*)(std::string_view point);
// Returns true when the thread of that kind must not start.
using ThreadStartHook = bool (*)(std::string_view kind);

void setPointHook(PointHook hook);
void setThreadStartHook(ThreadStartHook hook);

// A named point of the run has been reached.
void reached(std::string_view point);

// Whether a thread of `kind` is to be refused.
bool refuseThreadStart(std::string_view kind);

}  // namespace seams
