// A file-system layer for the database library that reads a database file
// in large blocks while it is read front to back. The stream reads every
// row once, in key order, which the library does one 4 KiB page at a time:
// one system call per page. Served from a block, most pages cost a copy.
//
// What is read never changes: data comes from the same file at the same
// offsets; a block is dropped whenever the library takes or gives up a
// lock (so another process's changes between transactions are seen), and
// a read the block cannot fully serve goes to the file as it would have.
#pragma once

#include <sqlite3.h>

#include <memory>

// The name to open databases with (sqlite3_open_v2's zVfs). Registers the
// layer, over the default one, on first use.
const char* readAheadVfsName();

// The block that reading ahead while idle reads into, owned by the reader
// (one per stream run) and allocated on first use.
struct ReadAheadScratch {
  std::unique_ptr<char[]> block;
};

// For a reader about to wait: reads the next stretch of the database file
// past what the reader has read, so that the system holds it when reading
// resumes. Does nothing for a handle not opened through the layer.
void readAheadWhileIdle(sqlite3* db, ReadAheadScratch& scratch);
