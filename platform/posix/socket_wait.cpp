#include "platform/socket_wait.h"

#include <poll.h>
#include <sys/socket.h>

namespace tickora::platform {

void waitForSocketInput(int socket, std::chrono::milliseconds timeout) {
    // A failed socket is reported (POLLERR, POLLHUP) whatever is asked for.
    pollfd entry{socket, POLLIN, 0};
    ::poll(&entry, 1, static_cast<int>(timeout.count()));
}

unsigned long socketConnectError(int socket) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return 0;
    return static_cast<unsigned long>(error);
}

}  // namespace tickora::platform
