#include "platform/file_identity.h"

#include <sys/stat.h>

namespace tickora::platform {

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    FileIdentity identity;
    identity.volume = static_cast<std::uint64_t>(status.st_dev);
    identity.index = static_cast<std::uint64_t>(status.st_ino);
    identity.size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    identity.regular = S_ISREG(status.st_mode);
    return identity;
}

}  // namespace tickora::platform
