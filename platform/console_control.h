#pragma once
// Console control events: Ctrl+C, Ctrl+Break, closing the console window,
// logoff and shutdown on Windows; SIGINT, SIGTERM and SIGHUP on POSIX.

namespace tickora::platform {

using ConsoleControlHandler = void (*)();

// Installs the handler for every console control event. It runs on a
// thread that is not the main thread; when it returns, the process ends
// the way the event would have ended it. Call before starting any thread.
// Console output never stops the program: on Windows the console's
// QuickEdit selection is turned off while the program runs; on POSIX a
// closed pipe (SIGPIPE) or a file-size limit (SIGXFSZ) fails the write
// instead of ending the process.
void installConsoleControlHandler(ConsoleControlHandler handler);

}  // namespace tickora::platform
