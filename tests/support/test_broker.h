#pragma once
// A real MQTT broker for a test: Debian's mosquitto on a free loopback
// port, with a generated configuration in a scratch folder. It listens
// when the constructor returns and is ended by its pid in the destructor.

#include <string>

#include "tests/support/temp_folder.h"

namespace tickora::testing {

class TestBroker {
public:
    inline static const char* const kProgram = "/usr/sbin/mosquitto";

    // `extraConfig`: lines added to the broker's configuration.
    // `persistent`: sessions and retained messages outlive a stop (saved
    // in the scratch folder), as a broker with persistence keeps them.
    explicit TestBroker(std::string extraConfig = {}, bool persistent = false);
    ~TestBroker();
    TestBroker(const TestBroker&) = delete;
    TestBroker& operator=(const TestBroker&) = delete;

    int port() const { return port_; }
    std::string host() const { return "127.0.0.1"; }
    // mqtt://127.0.0.1:<port>/<prefix>
    std::string url(const std::string& prefix = "tickora") const;
    // The scratch folder, which holds the broker's log (mosquitto.log).
    const TempFolder& folder() const { return folder_; }

    // Ends the broker (SIGTERM, then SIGKILL after 5 s) and waits for it.
    void stop();
    // Starts it again on the same port and waits until it listens.
    void start();
    bool running() const { return pid_ > 0; }
    // Holds the broker still (SIGSTOP), as a broker that stops answering:
    // its connections stay open, nothing is read or acknowledged; thaw()
    // (or stop()) lets it go on.
    void freeze();
    void thaw();

private:
    bool launch();  // false when the broker ended before it listened
    bool listens() const;

    TempFolder folder_;
    std::string extraConfig_;
    bool persistent_ = false;
    int port_ = 0;
    int pid_ = -1;
    bool frozen_ = false;
};

}  // namespace tickora::testing
