// Executor: runs a template of a set against a record. All state of a run
// (variables, produced text, depth and step counters) belongs to that run,
// so one set serves any number of runs at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "buffered/buffered.h"
#include "template/functions.h"
#include "template/template_set.h"
#include "template/value.h"

namespace tmpl {

// Nested template calls and control structures together may go this deep.
inline constexpr int kMaxExecDepth = 1000;
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// A run stops after this many executed nodes and loop rounds, so that no
// template can keep a render busy for long (recursion that fans out).
inline constexpr uint64_t kMaxExecSteps = 10'000'000;
// Nor can it produce more than this many bytes.
inline constexpr uint64_t kMaxOutputBytes = uint64_t{256} << 20;
#else
// The instrumented fuzzing build runs a hundred times slower: smaller
// limits keep every input within the fuzzer's time per input and still
// show that the limits hold.
inline constexpr uint64_t kMaxExecSteps = 200'000;
inline constexpr uint64_t kMaxOutputBytes = uint64_t{4} << 20;
#endif

// What a run grows (its variable and argument stacks, the text its
// functions make), kept for the next run: pages are rendered one after
// another, and would otherwise allocate all of it again for each one. A
// run borrows the room whole and gives it back when it ends, so a room
// serves one run at a time; one thread's runs share one room.
struct ExecutorRoom {
  std::vector<Value> vars;
  std::vector<Value> args;
  TextStore store;
  std::string scratch;
};

// Runs the template called name with dot as its record, writing through
// out, with the room of `room`. Errors read "file:line: what went wrong".
Status executeTemplate(const TemplateSet& set, std::string_view name, const Value& dot,
                       bufferedWriter& out, ExecutorRoom& room);

// The same into a string, with room of its own; convenient for tests and
// tools.
Result<std::string> executeToString(const TemplateSet& set, std::string_view name,
                                    const Value& dot);

}  // namespace tmpl
