#pragma once
// The IPv4 loopback address at a port, as the tests' own servers and
// relays bind and connect to it (POSIX sockets; port 0 asks for a free one).

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>

namespace tickora::testing {

inline sockaddr_in loopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace tickora::testing
