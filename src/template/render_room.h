// TemplateRoom: the memory one thread's renders grow and keep for the next
// page (the executor's stacks and text, the writer's buffer). Pages of a
// site are much alike, so after the first few a render allocates next to
// nothing. Whoever starts a thread that renders owns its room and hands it
// to every render there; a room is never used by two threads at once.
#pragma once

#include <cstddef>

#include "buffered/buffered.h"
#include "template/executor.h"

struct TemplateRoom {
  tmpl::ExecutorRoom executor;
  BufferRoom writerBuffer;
  // The size of the last page rendered with this room: the next one gets
  // as much room before its template runs.
  size_t lastPageSize = 0;
};
