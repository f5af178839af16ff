#pragma once
// Folder creation with the platform's error codes, and why a file did not
// open.

#include <cstddef>
#include <string>

namespace tickora::platform {

// How many files a program may keep open for appending at once, with room
// to spare: the C runtime on Windows allows 512 streams, POSIX systems
// commonly 1024 descriptors.
extern const std::size_t kOpenFileBudget;

// The platform's code for "that name exists already".
extern const unsigned long kAlreadyExistsError;

// Creates the last component of the path; returns 0 on success and the
// platform's error code (GetLastError, errno) otherwise.
unsigned long createFolder(const std::string& path);

// True when the file open that just failed was refused because another
// program holds the file (a sharing or lock violation on Windows; POSIX
// has no such refusal).
bool openRefusedByAnotherProgram();

}  // namespace tickora::platform
