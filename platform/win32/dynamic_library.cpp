#include "platform/dynamic_library.h"

#include "platform/text_conversion.h"

namespace tickora::platform {

DynamicLibrary DynamicLibrary::load(const std::string& name) {
    DynamicLibrary library;
    library.handle_ = LoadLibraryW(toOleString(name).c_str());
    return library;
}

void* DynamicLibrary::symbol(const char* name) const {
    if (!handle_) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace tickora::platform
