#include "platform/socket_wait.h"

#include <winsock2.h>

namespace tickora::platform {

void waitForSocketInput(int socket, std::chrono::milliseconds timeout) {
    // Windows reports a connection attempt that failed among the
    // exceptions, not as input.
    const auto handle = static_cast<SOCKET>(socket);
    fd_set input;
    FD_ZERO(&input);
    FD_SET(handle, &input);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(handle, &failed);
    timeval wait{static_cast<long>(timeout.count() / 1000), static_cast<long>(timeout.count() % 1000 * 1000)};
    select(0, &input, nullptr, &failed, &wait);
}

unsigned long socketConnectError(int socket) {
    int error = 0;
    int length = sizeof error;
    if (getsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
        return 0;
    }
    return static_cast<unsigned long>(error);
}

}  // namespace tickora::platform
