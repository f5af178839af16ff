#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace tickora::platform {
namespace {

// glibc's strerror_r returns its text; the POSIX one fills the buffer.
[[maybe_unused]] const char* textOf(int result, const char* buffer) { return result == 0 ? buffer : nullptr; }
[[maybe_unused]] const char* textOf(const char* result, const char*) { return result; }

}  // namespace

std::string systemErrorText(unsigned long code) {
    char buffer[256] = {};
    const char* text = textOf(strerror_r(static_cast<int>(code), buffer, sizeof buffer), buffer);
    std::string said = text ? text : "";
    while (!said.empty() && (said.back() == '.' || said.back() == ' ')) said.pop_back();
    return said;
}

unsigned long lastSocketError() { return static_cast<unsigned long>(errno); }

void clearSocketError() { errno = 0; }

}  // namespace tickora::platform
