#pragma once
// The built program run in a working folder of a test's, with its console
// output collected, its input writable, and signals sent to it.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "platform/sync.h"

namespace tickora::testing {

class ProgramRun {
public:
    // Unread: nobody reads the program's output, so its pipe fills and then
    // stops taking lines. StandardOutputClosed: the program starts with
    // descriptor 1 closed (standard error is still read). `program` is the
    // built one unless given (a copy of it elsewhere).
    enum class Output { Read, Unread, StandardOutputClosed };
    ProgramRun(const std::string& workingFolder, const std::map<std::string, std::string>& environment = {},
               Output output = Output::Read, const std::string& program = builtProgram());

    static std::string builtProgram();
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    std::string output() const;
    // Waits until the output holds the text; false after the timeout.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    void writeInput(const std::string& text);
    void signal(int number);

    struct Ending {
        bool exited = false;
        int code = 0;  // when exited
        int signal = 0;  // when killed by a signal
    };
    // The end of the process, or nothing after the timeout.
    std::optional<Ending> wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));

private:
    void readOutput();

    int pid_ = -1;
    int input_ = -1;
    int outputPipe_ = -1;
    mutable platform::Lock mutex_;
    platform::Condition grown_;
    std::string output_ TICKORA_GUARDED_BY(mutex_);  // appended by the reader thread
    std::thread reader_;
    std::optional<Ending> ending_;
};

// Polls until the condition holds; false after the timeout.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace tickora::testing
