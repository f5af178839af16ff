// broker-peer.exe: the charting stand-in as a COM local server under
// "Broker.Application", for the tests of the Windows build. Its journal and
// database folder are in the folder of the executable.

#include "servers/broker_standin.h"
#include "servers/win32/local_server.h"

using namespace tickora::servers;

int main(int argc, char** argv) {
    static const HostedClass classes[] = {
        {L"Broker.Application", L"Tickora test stand-in for the charting application", CLSID_BrokerStandIn,
         BrokerStandIn::create},
    };
    return runLocalServer(argc, argv, classes);
}
