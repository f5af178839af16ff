#include "platform/filesystem.h"

#include <cerrno>
#include <sys/stat.h>

namespace tickora::platform {

const std::size_t kOpenFileBudget = 900;

const unsigned long kAlreadyExistsError = EEXIST;

unsigned long createFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    return static_cast<unsigned long>(errno);
}

bool openRefusedByAnotherProgram() { return false; }

}  // namespace tickora::platform
