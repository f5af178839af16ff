#pragma once
// A TCP relay from a free loopback port to a server on another loopback
// port, whose link can be cut as a network that goes away is: every
// relayed connection closed, and each new one closed as soon as it is
// taken, until the link is mended.
// The relay runs on a thread of its own until the destructor.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tickora::testing {

class CuttableLink {
public:
    explicit CuttableLink(int serverPort);
    ~CuttableLink();
    CuttableLink(const CuttableLink&) = delete;
    CuttableLink& operator=(const CuttableLink&) = delete;

    int port() const { return port_; }
    // mqtt://127.0.0.1:<port>/<prefix>
    std::string url(const std::string& prefix) const;

    // Both return once the relay has done it.
    void cut();
    void mend();

private:
    enum class Command { None, Cut, Mend, Stop };
    void command(Command command);
    void run();
    void listen();
    void accept();
    // Passes what came on `from` to its partner; false when either end closed.
    bool pass(int from, int to);
    void closeLinks();

    const int serverPort_;
    int port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::vector<std::pair<int, int>> links_;  // (client's, server's)
    bool cut_ = false;  // the relay thread's

    std::mutex mutex_;
    std::condition_variable done_;
    Command command_ = Command::None;
    std::thread thread_;
};

}  // namespace tickora::testing
