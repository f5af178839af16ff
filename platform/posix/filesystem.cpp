#include "platform/filesystem.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tickora::platform {

std::size_t openFileBudget() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    // An unlimited process still keeps no more than this many at once.
    const rlim_t files = std::min<rlim_t>(limit.rlim_cur, 1 << 16);
    return files > kOpenFileReserve ? static_cast<std::size_t>(files) - kOpenFileReserve : 0;
}

bool openFailedForWantOfFiles() { return errno == EMFILE || errno == ENFILE; }

const std::size_t kTextLineEndExtra = 0;
const unsigned long kAlreadyExistsError = EEXIST;

unsigned long createFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    return static_cast<unsigned long>(errno);
}

bool openRefusedByAnotherProgram() { return false; }

}  // namespace tickora::platform
