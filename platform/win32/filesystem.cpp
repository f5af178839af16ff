#include "platform/filesystem.h"

#include <windows.h>

namespace tickora::platform {

const std::size_t kOpenFileBudget = 400;

const unsigned long kAlreadyExistsError = ERROR_ALREADY_EXISTS;

unsigned long createFolder(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr)) return 0;
    return GetLastError();
}

bool openRefusedByAnotherProgram() {
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

}  // namespace tickora::platform
