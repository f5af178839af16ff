#include "platform/standard_streams.h"

#include <windows.h>
#include <initializer_list>

namespace tickora::platform {
namespace {

bool usable(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    SetLastError(NO_ERROR);
    return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

}  // namespace

// The C runtime keeps its descriptors 0 to 2 for the standard streams
// whether or not they have a handle, so no file of ours takes their place;
// without a handle its writes fail quietly. The system's standard handles
// get the null device, so that whatever asks for them (a child process
// too) writes nowhere and carries on.
void keepStandardStreams() {
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        if (usable(GetStdHandle(which))) continue;
        const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
        if (nul != INVALID_HANDLE_VALUE) SetStdHandle(which, nul);
    }
}

}  // namespace tickora::platform
