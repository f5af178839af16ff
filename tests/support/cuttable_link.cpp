#include "tests/support/cuttable_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/loopback_address.h"

namespace tickora::testing {

CuttableLink::CuttableLink(int serverPort) : serverPort_(serverPort) {
    if (pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the relay");
    listen();
    thread_ = std::thread([this] { run(); });
}

CuttableLink::~CuttableLink() {
    command(Command::Stop);
    thread_.join();
    close(wake_[0]);
    close(wake_[1]);
}

std::string CuttableLink::url(const std::string& prefix) const {
    return "mqtt://127.0.0.1:" + std::to_string(port_) + "/" + prefix;
}

void CuttableLink::cut() { command(Command::Cut); }

void CuttableLink::mend() { command(Command::Mend); }

void CuttableLink::command(Command command) {
    std::unique_lock lock(mutex_);
    command_ = command;
    const char byte = 1;
    if (write(wake_[1], &byte, 1) != 1) throw std::runtime_error("the relay cannot be woken");
    done_.wait(lock, [this] { return command_ == Command::None; });
}

void CuttableLink::listen() {
    // Close-on-exec: a program the test starts holds none of the relay's ends.
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("the relay cannot listen");
    }
    port_ = ntohs(address.sin_port);
}

void CuttableLink::accept() {
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    // A cut link takes a connection and closes it at once: the port stays
    // ours, as it would be rebound after the cut.
    if (cut_) {
        close(client);
        return;
    }
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopbackAddress(serverPort_);
    if (server < 0 || connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(client);
        if (server >= 0) close(server);
        return;
    }
    links_.emplace_back(client, server);
}

bool CuttableLink::pass(int from, int to) {
    char buffer[65536];
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0) return false;
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t wrote = send(to, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
        if (wrote <= 0) return false;
        sent += wrote;
    }
    return true;
}

void CuttableLink::closeLinks() {
    for (const auto& [client, server] : links_) {
        close(client);
        close(server);
    }
    links_.clear();
}

void CuttableLink::run() {
    for (;;) {
        std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const auto& [client, server] : links_) {
            watched.push_back({client, POLLIN, 0});
            watched.push_back({server, POLLIN, 0});
        }
        if (poll(watched.data(), watched.size(), -1) < 0) continue;
        if (watched[0].revents != 0) {
            char byte = 0;
            if (read(wake_[0], &byte, 1) != 1) continue;
            std::lock_guard lock(mutex_);
            const Command command = command_;
            if (command == Command::Cut || command == Command::Stop) closeLinks();
            cut_ = command == Command::Cut;
            command_ = Command::None;
            done_.notify_all();
            if (command == Command::Stop) {
                close(listener_);
                return;
            }
            continue;
        }
        // Back to front: a closed link is taken out without moving those before.
        for (std::size_t i = links_.size(); i-- > 0;) {
            const auto [client, server] = links_[i];
            const short fromClient = watched[2 + 2 * i].revents;
            const short fromServer = watched[3 + 2 * i].revents;
            if ((fromClient == 0 || pass(client, server)) && (fromServer == 0 || pass(server, client))) continue;
            close(client);
            close(server);
            links_.erase(links_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (watched[1].revents != 0) accept();
    }
}

}  // namespace tickora::testing
