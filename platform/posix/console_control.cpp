#include "platform/console_control.h"

#include <csignal>
#include <pthread.h>
#include <thread>

namespace tickora::platform {
namespace {

sigset_t controlSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

// Ends the process as the signal's default action would.
[[noreturn]] void endBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);
}

}  // namespace

void installConsoleControlHandler(ConsoleControlHandler handler) {
    // A console pipe nobody reads, or a file-size limit, is a failed write
    // (reported where it matters), not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // Blocked here, the signals stay blocked in every thread started later,
    // so that only the control thread below takes them.
    const sigset_t signals = controlSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([handler, signals] {
        int signal = 0;
        while (sigwait(&signals, &signal) != 0) {}
        handler();
        endBySignal(signal);
    }).detach();
}

}  // namespace tickora::platform
