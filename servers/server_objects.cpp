#include "servers/server_objects.h"

#include <atomic>

namespace tickora::servers {
namespace {

std::atomic<int> aliveCount{0};
std::atomic<int> abandonedCount{0};

}  // namespace

void ServerObjects::created() { ++aliveCount; }

void ServerObjects::destroyed(bool wasAbandoned) {
    if (wasAbandoned) --abandonedCount;
    --aliveCount;
}

void ServerObjects::abandoned() { ++abandonedCount; }
int ServerObjects::alive() { return aliveCount.load(); }
int ServerObjects::serving() { return aliveCount.load() - abandonedCount.load(); }

}  // namespace tickora::servers
