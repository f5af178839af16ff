#include "feeder/file_in_use.h"

#include "base/console.h"
#include "platform/filesystem.h"

namespace tickora {

void failOpening(const std::string& path, const std::string& shownName) {
    const std::string text = "Error opening file - " + shownName;
    if (platform::openRefusedByAnotherProgram()) throw FileInUse(text, path);
    throw Failure(text);
}

void HeldFiles::held(const FileInUse& file) {
    if (held_.insert(file.path()).second)
        writeConsoleLine("File in use by another program - " + file.path() + ". Retrying");
}

}  // namespace tickora
