#include "servers/registration.h"

#include "platform/posix/class_registry.h"
#include "servers/broker_standin.h"
#include "servers/remote_server.h"
#include "servers/replay_server.h"
#include "servers/simulator_server.h"

namespace tickora::servers {

void registerShippedServers() {
    platform::registerClass(kSimulatorProgId, CLSID_TickoraSimulator, RtdServerBase::create<SimulatorServer>);
    platform::registerClass(kReplayProgId, CLSID_TickoraReplay, RtdServerBase::create<ReplayServer>);
    platform::registerClass(kRemoteProgId, CLSID_TickoraRemote, RtdServerBase::create<RemoteServer>);
    platform::registerClass(kBrokerStandInProgId, CLSID_BrokerStandIn, BrokerStandIn::create);
}

}  // namespace tickora::servers
