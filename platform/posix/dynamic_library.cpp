#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace tickora::platform {

DynamicLibrary DynamicLibrary::load(const std::string& name) {
    DynamicLibrary library;
    library.handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    return library;
}

void* DynamicLibrary::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace tickora::platform
