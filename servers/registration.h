#pragma once
// Makes the servers we ship reachable by ProgID where they run inside
// Tickora's own process (POSIX). On Windows they run in their own process
// and are registered with the system instead, so this does nothing there.

namespace tickora::servers {

void registerShippedServers();

}  // namespace tickora::servers
