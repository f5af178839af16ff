#include "tests/support/program_run.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tickora::testing {

std::string ProgramRun::builtProgram() { return TICKORA_EXECUTABLE; }

ProgramRun::ProgramRun(const std::string& workingFolder, const std::map<std::string, std::string>& environment,
                       Output output, const std::string& program) {
    int inputPipe[2];
    int outputPipe[2];
    if (pipe(inputPipe) != 0 || pipe(outputPipe) != 0) std::abort();
    std::vector<std::string> variables;
    // A variable given replaces the one inherited: the first of a name counts.
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view inherited(*entry);
        if (!environment.contains(std::string(inherited.substr(0, inherited.find('=')))))
            variables.emplace_back(inherited);
    }
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    pid_ = fork();
    if (pid_ == 0) {
        dup2(inputPipe[0], STDIN_FILENO);
        dup2(outputPipe[1], STDOUT_FILENO);
        dup2(outputPipe[1], STDERR_FILENO);
        close(inputPipe[1]);
        close(outputPipe[0]);
        if (output == Output::StandardOutputClosed) close(STDOUT_FILENO);
        // The test process may block signals; the program starts clean.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(workingFolder.c_str()) != 0) _exit(126);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    close(inputPipe[0]);
    close(outputPipe[1]);
    input_ = inputPipe[1];
    outputPipe_ = outputPipe[0];
    if (output != Output::Unread) reader_ = std::thread([this] { this->readOutput(); });
}

ProgramRun::~ProgramRun() {
    if (!ending_) {
        kill(pid_, SIGKILL);
        wait(std::chrono::seconds(10));
    }
    close(input_);
    if (reader_.joinable()) reader_.join();
    close(outputPipe_);
}

void ProgramRun::readOutput() {
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(outputPipe_, buffer, sizeof buffer);
        if (count <= 0) break;
        platform::LockGuard lock(mutex_);
        output_.append(buffer, static_cast<std::size_t>(count));
        grown_.notifyAll();
    }
}

std::string ProgramRun::output() const {
    platform::LockGuard lock(mutex_);
    return output_;
}

bool ProgramRun::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    platform::LockGuard lock(mutex_);
    while (output_.find(text) == std::string::npos) {
        if (!grown_.waitUntil(mutex_, deadline)) return output_.find(text) != std::string::npos;
    }
    return true;
}

void ProgramRun::writeInput(const std::string& text) {
    if (write(input_, text.data(), text.size()) < 0) std::abort();
}

void ProgramRun::signal(int number) { kill(pid_, number); }

std::optional<ProgramRun::Ending> ProgramRun::wait(std::chrono::milliseconds timeout) {
    if (ending_) return ending_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            Ending ending;
            ending.exited = WIFEXITED(status);
            ending.code = ending.exited ? WEXITSTATUS(status) : 0;
            ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            ending_ = ending;
            return ending_;
        }
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace tickora::testing
