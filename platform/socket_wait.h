#pragma once
// A look at a socket that a library owns, for what the library does not
// tell: why its connection attempt failed.

#include <chrono>

namespace tickora::platform {

// Waits at most `timeout` for the socket to have input or to have failed
// (a connection attempt refused or unreachable); not for it to take
// output, which a connected socket always can.
void waitForSocketInput(int socket, std::chrono::milliseconds timeout);

// The system's code for what ended a connection attempt on the socket
// (SO_ERROR); 0 while nothing has. Reading it clears it.
unsigned long socketConnectError(int socket);

}  // namespace tickora::platform
