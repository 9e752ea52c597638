#pragma once
// The driver's file layer over the system's: every file goes straight through, except a
// data file's rollback journal, whose writes are gathered in memory while they follow
// each other and written in large pieces. The engine writes each page it journals as
// three writes (its number, the page, a checksum); a batch that adds a few thousand
// contacts journals tens of thousands of pages. Nothing waits in memory past a flush,
// a read, a size, a truncation or a close of the journal, so the engine finds on disk
// exactly what it relies on being there, in the order it relies on: the journal, and
// its flush, before any page of the file is written.

namespace vx::storage::sqlite {

// The name of the layer, registered (not as the default) at the first call.
const char* journalVfsName();

}  // namespace vx::storage::sqlite
