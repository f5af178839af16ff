#pragma once
// The output folder check, the error log and the fatal path.

#include <ctime>
#include <string>

namespace tickora {

inline constexpr const char* kErrorLogName = "errorLog.txt";
inline constexpr const char* kErrorLogPath = "./errorLog.txt";

// Puts the error log into the folder (ending in a separator) of the
// settings file that was read; until then it is kErrorLogPath, in the
// working folder. Called once at start, before any thread logs an error.
void placeErrorLog(const std::string& folder);

// Makes sure the folder exists, creating its last component when missing;
// raises a Failure with the system's error code otherwise.
void ensureFolder(const std::string& path);

// The message as a console line and, time-stamped, appended to the error
// log. An error log that cannot be opened is skipped silently.
void logError(const std::string& message);
// The error log's part alone, for a message the console shows in a form
// of its own (a status line that counts).
void appendErrorLog(const std::string& message);

// The end of a run after a fatal error: logs the message, shows
// "Press Enter to Quit" and reads one character of standard input.
void fatalExit(const std::string& message);

}  // namespace tickora
