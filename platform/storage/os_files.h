#pragma once
// The few file-system calls the driver needs that the standard library lacks, so that
// the rest of the driver builds anywhere: one implementation per system
// (os_files_posix.cpp, os_files_windows.cpp). Each answers 0 or an errno value (EEXIST,
// EACCES, ENOENT, ...) read right after the call that failed.

#include <string>

namespace vx::storage::os {

// Creates an empty file of that name, failing with EEXIST when one is there already.
int createNew(const std::string& path);
// A second name for an existing file; never replaces one (EEXIST).
int linkNew(const std::string& existing, const std::string& newName);
// Whether linkNew failed because the file system has no hard links (many network shares).
bool noHardLinks(int error);
void removeFile(const std::string& path);
// Whether this user may write the file.
bool mayWrite(const std::string& path);
long processId();

}  // namespace vx::storage::os
