#pragma once
// Folder creation with the platform's error codes, and why a file did not
// open.

#include <cstddef>
#include <string>

namespace tickora::platform {

// How many files the program may keep open for appending at once: the
// process's own limit less kOpenFileReserve for its other files (settings,
// quotes file, last prices, error log, recording, libraries, the charting
// link). POSIX: the descriptor limit (RLIMIT_NOFILE, as `ulimit -n` sets
// it). Windows: the C runtime's limit on open streams, raised first as far
// as the runtime allows.
std::size_t openFileBudget();
inline constexpr std::size_t kOpenFileReserve = 64;

// True when the file open that just failed was refused for want of
// descriptors or streams (the process's limit, or the system's).
bool openFailedForWantOfFiles();

// The bytes a file stream opened in text mode adds to every line end it
// writes: 1 on Windows (a CR before each LF), 0 on POSIX.
extern const std::size_t kTextLineEndExtra;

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
