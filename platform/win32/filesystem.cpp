#include "platform/filesystem.h"

#include <windows.h>

namespace tickora::platform {

const unsigned long kAlreadyExistsError = ERROR_ALREADY_EXISTS;

unsigned long createFolder(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr)) return 0;
    return GetLastError();
}

}  // namespace tickora::platform
