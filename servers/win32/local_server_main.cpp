// tickora-servers.exe: the COM local server that hosts "Tickora.Simulator",
// "Tickora.Replay" and "Tickora.Remote" on Windows (see local_server.h for
// its options). The replay script is "replay.txt" beside the executable;
// Tickora.Remote reads its settings from the Tickora.ini there.

#include "servers/remote_server.h"
#include "servers/replay_server.h"
#include "servers/simulator_server.h"
#include "servers/win32/local_server.h"

using namespace tickora::servers;

int main(int argc, char** argv) {
    static const HostedClass classes[] = {
        {L"Tickora.Simulator", L"Tickora RTD simulator", CLSID_TickoraSimulator,
         RtdServerBase::create<SimulatorServer>},
        {L"Tickora.Replay", L"Tickora RTD replay", CLSID_TickoraReplay, RtdServerBase::create<ReplayServer>},
        {L"Tickora.Remote", L"Tickora RTD desk feed", CLSID_TickoraRemote, RtdServerBase::create<RemoteServer>},
    };
    return runLocalServer(argc, argv, classes);
}
