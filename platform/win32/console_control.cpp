#include "platform/console_control.h"

#include <windows.h>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace tickora::platform {
namespace {

std::atomic<ConsoleControlHandler> installedHandler{nullptr};
DWORD originalInputMode = 0;
std::atomic<bool> inputModeChanged{false};

void restoreConsoleMode() {
    if (inputModeChanged.exchange(false)) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), originalInputMode);
}

void runHandler() {
    if (auto handler = installedHandler.load()) handler();
    restoreConsoleMode();
}

BOOL WINAPI onControlEvent(DWORD) {
    runHandler();
    // Not handled: the system's default handling ends the process.
    return FALSE;
}

// A selection in the console window (QuickEdit) stops every write to the
// console until it ends: off while the program runs.
void turnQuickEditOff() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode)) return;
    if (!SetConsoleMode(input, (mode & ~static_cast<DWORD>(ENABLE_QUICK_EDIT_MODE)) | ENABLE_EXTENDED_FLAGS)) return;
    originalInputMode = mode;
    inputModeChanged.store(true);
    std::atexit(restoreConsoleMode);
}

// A console program that has loaded user32 gets no logoff or shutdown
// event: a hidden top-level window (message-only windows get no
// broadcasts) hears the end of the session instead. The system ends the
// process once WM_ENDSESSION returns, so the stop runs inside it.
LRESULT CALLBACK onSessionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_QUERYENDSESSION: return TRUE;
        case WM_ENDSESSION:
            if (wParam) runHandler();
            return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void watchEndOfSession() {
    std::thread([] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = onSessionMessage;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TickoraEndOfSession";
        if (!RegisterClassW(&windowClass)) return;
        const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Tickora", WS_OVERLAPPED, 0, 0, 0, 0,
                                            nullptr, nullptr, windowClass.hInstance, nullptr);
        if (!window) return;
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    }).detach();
}

}  // namespace

void installConsoleControlHandler(ConsoleControlHandler handler) {
    installedHandler.store(handler);
    SetConsoleCtrlHandler(onControlEvent, TRUE);
    turnQuickEditOff();
    watchEndOfSession();
}

}  // namespace tickora::platform
