#pragma once
// Folder creation with the platform's error codes.

#include <string>

namespace tickora::platform {

// The platform's code for "that name exists already".
extern const unsigned long kAlreadyExistsError;

// Creates the last component of the path; returns 0 on success and the
// platform's error code (GetLastError, errno) otherwise.
unsigned long createFolder(const std::string& path);

}  // namespace tickora::platform
