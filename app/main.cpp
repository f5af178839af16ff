// Tickora: RTD market data into AmiBroker or NTDirect. The program takes no
// arguments; its settings come from Tickora.ini in the working folder, or
// beside the program when the working folder has none; with neither it
// does not start.

#include <cstdio>

#include "app/shutdown.h"
#include "app/startup.h"
#include "app/worker.h"
#include "base/console.h"
#include "base/error_log.h"
#include "base/failure.h"
#include "platform/console_control.h"
#include "platform/standard_streams.h"
#include "servers/registration.h"

using namespace tickora;

namespace {

// The console control handler ends the process once its shutdown is done.
[[noreturn]] void waitForProcessEnd() {
    const auto never = platform::Event::create(platform::Event::Reset::Manual, false);
    for (;;) never.wait();
}

// The main thread after a stop request: it has let go of the Worker. After
// a failure of the feeder thread it runs the shutdown itself and ends like
// a start-up error; otherwise the console control handler ends the process.
int afterStop() {
    Lifecycle& life = lifecycle();
    life.releaseMain();
    if (!life.feederHasFailed()) waitForProcessEnd();
    life.shutDown(true);
    writeConsoleLine("Press Enter to Quit");
    flushConsole(kConsoleFlushWait);
    std::getchar();
    return 1;
}

}  // namespace

int main() {
    platform::keepStandardStreams();
    platform::installConsoleControlHandler(onConsoleControl);
    servers::registerShippedServers();
    try {
        Worker* worker = nullptr;
        {
            // The file's text is not kept once its settings are read.
            const SettingsFile settingsFile(requireSettingsFile());
            placeErrorLog(settingsFile.folder());
            worker = new Worker(settingsFile, lifecycle().mainStopRequested());
        }
        theWorker.store(worker);
        if (startUp(*worker)) runUpdateLoop(*worker);
    } catch (const Failure& failure) {
        fatalExit(failure.text());
        return 1;
    } catch (const std::exception& error) {
        fatalExit(error.what());
        return 1;
    }
    return afterStop();
}
