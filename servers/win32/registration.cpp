#include "servers/registration.h"

namespace tickora::servers {

void registerShippedServers() {}

}  // namespace tickora::servers
