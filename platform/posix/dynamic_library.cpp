#include "platform/dynamic_library.h"

#include <cstdlib>
#include <dlfcn.h>
#include <sstream>

#include "platform/library_file.h"

namespace tickora::platform {
namespace {

// The file the loader would take, looked for where LD_LIBRARY_PATH points
// (the system's own folders hold no library of this program's).
std::filesystem::path findLibraryFile(const std::string& name) {
    std::error_code error;
    if (name.find('/') != std::string::npos) return std::filesystem::exists(name, error) ? name : "";
    const char* searchPath = std::getenv("LD_LIBRARY_PATH");
    std::istringstream folders(searchPath ? searchPath : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::filesystem::path path = std::filesystem::path(folder.empty() ? "." : folder) / name;
        if (std::filesystem::exists(path, error)) return path;
    }
    return {};
}

}  // namespace

DynamicLibrary DynamicLibrary::load(const std::string& name) {
    DynamicLibrary library;
    library.handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library.handle_) {
        const char* reason = dlerror();
        library.failure_ = explainLoadFailure(findLibraryFile(name), reason ? reason : "unknown reason");
    }
    return library;
}

void* DynamicLibrary::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace tickora::platform
