#pragma once
// Libraries loaded at run time by their bare name, with the platform's
// normal search (on POSIX LD_LIBRARY_PATH first). A loaded library stays
// loaded until the process ends.

#include <string>

#if defined(_WIN32) && !defined(_WIN64)
#define TICKORA_LIBRARY_CALL __stdcall
#else
#define TICKORA_LIBRARY_CALL
#endif

namespace tickora::platform {

class DynamicLibrary {
public:
    // A library that is not loaded when it cannot be found or loaded.
    static DynamicLibrary load(const std::string& name);

    bool loaded() const { return handle_ != nullptr; }
    // The address of an export, or null.
    void* symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace tickora::platform
