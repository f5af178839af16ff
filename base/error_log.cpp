#include "base/error_log.h"

#include <cstdio>
#include <ctime>
#include <fstream>

#include "base/console.h"
#include "base/failure.h"
#include "base/output_file.h"
#include "base/text.h"
#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/system_error.h"

namespace tickora {
namespace {

std::string& errorLogPath() {
    static std::string path = kErrorLogPath;
    return path;
}

}  // namespace

void placeErrorLog(const std::string& folder) { errorLogPath() = folder + kErrorLogName; }

void ensureFolder(const std::string& path) {
    const unsigned long error = platform::createFolder(path);
    if (error == 0 || error == platform::kAlreadyExistsError) return;
    Text text("Could not create folder - ");
    text << path << " Error-" << error;
    if (const std::string said = platform::systemErrorText(error); !said.empty()) text << " (" << said << ")";
    throw Failure(std::move(text << "\n").str());
}

void logError(const std::string& message) {
    writeConsoleLine(message);
    appendErrorLog(message);
}

void appendErrorLog(const std::string& message) {
    // Text mode: the platform's line ends (CR LF on Windows). Something
    // other than a file in its place (a FIFO would hold the open up) is
    // passed over like a log that cannot be opened.
    if (!fitsAnOutputFile(errorLogPath())) return;
    std::ofstream log(errorLogPath(), std::ios::app);
    if (!log) return;
    log << platform::formatNow("%Y:%m:%d %H:%M:%S") << " : " << message << '\n';
}

void fatalExit(const std::string& message) {
    logError(message);
    writeConsoleLine("Press Enter to Quit");
    flushConsole(kConsoleFlushWait);
    std::getchar();
}

}  // namespace tickora
