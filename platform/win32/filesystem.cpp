#include "platform/filesystem.h"

#include <windows.h>
#include <cerrno>
#include <cstdio>
#include <initializer_list>

namespace tickora::platform {

// The files are C runtime streams: 512 of them by default. The runtime can
// take more (2048 in the older one, 8192 in the universal one).
std::size_t openFileBudget() {
    int streams = _getmaxstdio();
    for (const int wanted : {8192, 2048}) {
        if (streams >= wanted) break;
        if (_setmaxstdio(wanted) != -1) {
            streams = wanted;
            break;
        }
    }
    const auto files = static_cast<std::size_t>(streams > 0 ? streams : 0);
    return files > kOpenFileReserve ? files - kOpenFileReserve : 0;
}

bool openFailedForWantOfFiles() { return errno == EMFILE || GetLastError() == ERROR_TOO_MANY_OPEN_FILES; }

const std::size_t kTextLineEndExtra = 1;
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
