#pragma once
// What tells this process from others on the network: the machine's name
// and the process id.

#include <cstdint>
#include <string>

namespace tickora::platform {

// The machine's network name; empty when it cannot be told.
std::string hostName();
std::uint32_t processId();

}  // namespace tickora::platform
