#include "platform/system_error.h"

#include <cerrno>
#include <winsock2.h>

namespace tickora::platform {

std::string systemErrorText(unsigned long code) {
    char buffer[512] = {};
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(code),
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof buffer, nullptr);
    std::string said(buffer, length);
    // The system's texts end in a full stop and a line end.
    while (!said.empty() && (said.back() == '\r' || said.back() == '\n' || said.back() == '.' || said.back() == ' ')) {
        said.pop_back();
    }
    return said;
}

unsigned long lastSocketError() {
    // Winsock codes start at WSABASEERR; a smaller errno is the C
    // runtime's own and says nothing of the socket.
    if (errno >= WSABASEERR) return static_cast<unsigned long>(errno);
    return static_cast<unsigned long>(WSAGetLastError());
}

void clearSocketError() {
    errno = 0;
    WSASetLastError(0);
}

}  // namespace tickora::platform
