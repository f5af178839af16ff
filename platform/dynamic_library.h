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

// 32 or 64: the bitness of this program's code.
inline constexpr int kProgramBits = static_cast<int>(sizeof(void*) * 8);

// Why a library did not load.
struct LoadFailure {
    enum class Kind {
        None,  // it loaded
        NotFound,  // no file of that name where the search looks
        OtherBitness,  // the file holds code for the other bitness
        Unloadable,  // found but refused for another reason
    };
    Kind kind = Kind::None;
    int libraryBits = 0;  // with OtherBitness: 32 or 64
    std::string detail;  // with Unloadable: the system's own reason
};

class DynamicLibrary {
public:
    // A library that is not loaded when it cannot be found or loaded;
    // failure() says why.
    static DynamicLibrary load(const std::string& name);

    bool loaded() const { return handle_ != nullptr; }
    const LoadFailure& failure() const { return failure_; }
    // The address of an export, or null.
    void* symbol(const char* name) const;

private:
    void* handle_ = nullptr;
    LoadFailure failure_;
};

}  // namespace tickora::platform
