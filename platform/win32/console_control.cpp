#include "platform/console_control.h"

#include <atomic>
#include <windows.h>

namespace tickora::platform {
namespace {

std::atomic<ConsoleControlHandler> installedHandler{nullptr};

BOOL WINAPI onControlEvent(DWORD) {
    if (auto handler = installedHandler.load()) handler();
    // Not handled: the system's default handling ends the process.
    return FALSE;
}

}  // namespace

void installConsoleControlHandler(ConsoleControlHandler handler) {
    installedHandler.store(handler);
    SetConsoleCtrlHandler(onControlEvent, TRUE);
}

}  // namespace tickora::platform
