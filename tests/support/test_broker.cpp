#include "tests/support/test_broker.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/loopback_address.h"

namespace tickora::testing {

namespace {

// A port nobody listens on now: the system's pick for a socket bound to 0.
int freePort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    if (socket < 0 || bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (socket >= 0) close(socket);
        throw std::runtime_error("no free loopback port");
    }
    close(socket);
    return ntohs(address.sin_port);
}

// The user the broker runs as: ours. Started by root, mosquitto would
// otherwise become the user "mosquitto", who cannot write its
// persistence into our scratch folder.
std::string ourUser() {
    const passwd* entry = getpwuid(geteuid());
    return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : "root";
}

// Waits for the process up to `timeout`; true when it ended.
bool reaped(int pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t result = waitpid(pid, &status, WNOHANG);
        if (result == pid || result < 0) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

TestBroker::TestBroker(std::string extraConfig, bool persistent)
    : extraConfig_(std::move(extraConfig)), persistent_(persistent) {
    // Another process may take the port between the pick and the broker's
    // bind: pick again then.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = freePort();
        if (launch()) return;
    }
    throw std::runtime_error("the test broker did not start; see " + folder_.file("mosquitto.log"));
}

TestBroker::~TestBroker() { stop(); }

std::string TestBroker::url(const std::string& prefix) const {
    return "mqtt://" + host() + ":" + std::to_string(port_) + "/" + prefix;
}

void TestBroker::start() {
    if (running()) return;
    // The old socket may linger a moment after the broker ended.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (launch()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw std::runtime_error("the test broker did not start again on port " + std::to_string(port_));
}

void TestBroker::freeze() {
    if (!running() || frozen_) return;
    kill(pid_, SIGSTOP);
    frozen_ = true;
}

void TestBroker::thaw() {
    if (!running() || !frozen_) return;
    kill(pid_, SIGCONT);
    frozen_ = false;
}

void TestBroker::stop() {
    if (!running()) return;
    thaw();  // a stopped process takes no SIGTERM
    kill(pid_, SIGTERM);
    if (!reaped(pid_, std::chrono::seconds(5))) {
        kill(pid_, SIGKILL);
        reaped(pid_, std::chrono::seconds(5));
    }
    pid_ = -1;
}

bool TestBroker::launch() {
    const std::string config = folder_.file("mosquitto.conf");
    writeFile(config, "listener " + std::to_string(port_) + " " + host() +
                          "\n"
                          "allow_anonymous true\n"
                          "user " +
                          ourUser() + "\n" +
                          (persistent_ ? "persistence true\npersistence_location " + folder_.withSeparator() + "\n"
                                       : std::string("persistence false\n")) +
                          // A slow subscriber in a test loses nothing.
                          "max_queued_messages 0\n"
                          // Deliveries go out at once, as on a desk's broker set up for it.
                          "set_tcp_nodelay true\n"
                          "log_type error\nlog_type warning\nlog_type notice\n" +
                          extraConfig_ + "\n");
    const std::string log = folder_.file("mosquitto.log");
    std::string program = kProgram;
    std::string option = "-c";
    std::string configArgument = config;
    char* argv[] = {program.data(), option.data(), configArgument.data(), nullptr};

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (output >= 0) {
            dup2(output, STDOUT_FILENO);
            dup2(output, STDERR_FILENO);
        }
        const int input = open("/dev/null", O_RDONLY);
        if (input >= 0) dup2(input, STDIN_FILENO);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(argv[0], argv);
        _exit(127);
    }
    pid_ = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!listens()) {
        int status = 0;
        const bool ended = waitpid(pid_, &status, WNOHANG) == pid_;
        if (ended || std::chrono::steady_clock::now() > deadline) {
            if (!ended) {
                kill(pid_, SIGKILL);
                reaped(pid_, std::chrono::seconds(5));
            }
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool TestBroker::listens() const {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0) return false;
    const sockaddr_in address = loopbackAddress(port_);
    const bool connected = connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(socket);
    return connected;
}

}  // namespace tickora::testing
