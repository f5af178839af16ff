#include "platform/dynamic_library.h"

#include "platform/library_file.h"
#include "platform/system_error.h"
#include "platform/text_conversion.h"

namespace tickora::platform {
namespace {

// The file LoadLibrary would most likely have taken: SearchPath looks in
// the program's folder, the current folder, the system folders and PATH.
std::filesystem::path findLibraryFile(const OleString& name) {
    wchar_t path[MAX_PATH];
    const DWORD length = SearchPathW(nullptr, name.c_str(), nullptr, MAX_PATH, path, nullptr);
    return length > 0 && length < MAX_PATH ? std::filesystem::path(std::wstring(path, length))
                                           : std::filesystem::path();
}

std::string windowsReason(DWORD error) {
    const std::string code = "Windows error " + std::to_string(error);
    // Found, yet "module not found": a library it depends on is missing.
    if (error == ERROR_MOD_NOT_FOUND) return "a library it needs is missing (" + code + ")";
    const std::string said = systemErrorText(error);
    return said.empty() ? code : code + " (" + said + ")";
}

}  // namespace

DynamicLibrary DynamicLibrary::load(const std::string& name) {
    DynamicLibrary library;
    const OleString wideName = toOleString(name);
    library.handle_ = LoadLibraryW(wideName.c_str());
    if (!library.handle_) {
        const DWORD error = GetLastError();
        library.failure_ = explainLoadFailure(findLibraryFile(wideName), windowsReason(error));
    }
    return library;
}

void* DynamicLibrary::symbol(const char* name) const {
    if (!handle_) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace tickora::platform
