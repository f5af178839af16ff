#pragma once
// The connection to the RTD server: creation by ProgID, the server's start
// with our update sink, topic connection, refresh, and the teardown.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com_apartment.h"
#include "platform/com_ptr.h"
#include "platform/sync.h"
#include "quotes/value_batch.h"
#include "rtd/callback_impl.h"
#include "rtd/refresh.h"
#include "rtd/rtd_interfaces.h"
#include "rtd/subscriptions.h"

namespace tickora {

// Connecting and starting a server that is not there yet are tried again
// once a second: often enough to catch a terminal as it starts, seldom
// enough to cost nothing while it is away.
inline constexpr std::chrono::milliseconds kRetryPause(1000);

// Used by one thread at a time: the update thread connects, refreshes and
// reconnects; the teardown may then run on the control handler's thread.
class RTDClient {
public:
    // The retries of connect() and startServer() wait once a second; they
    // give up early when `interrupt` is set (the program is shutting down).
    // The server's notifications set the update event named
    // `updateEventName`.
    explicit RTDClient(platform::Event interrupt = {}, std::string updateEventName = kRtdUpdateEventName);
    // The teardown, unless tearDown() ran already.
    ~RTDClient();
    RTDClient(const RTDClient&) = delete;
    RTDClient& operator=(const RTDClient&) = delete;

    // Returns once the server object exists; false when interrupted.
    bool connect(const std::string& progId);
    // Returns once the server reported a successful start; false when
    // interrupted.
    bool startServer();
    void connectTopic(std::int32_t topicId, const std::string& topicName, const std::string& fieldText);
    Refresh refreshData();

    // The server's answer to a heartbeat: false when it is gone (the call
    // fails with a status that says so, or it answers 0 or less). Another
    // failure is reported once and counts as alive.
    bool heartbeat();
    // A server that is gone (its loss said already): lets go of it without
    // calling it, creates and starts the server again by its ProgID (once
    // a second) and connects every topic again under its id. The layout
    // of its arrays is learnt anew. False when interrupted.
    bool replaceLostServer();
    // A lost server that is not made again (no Reconnect): nothing more is
    // asked of it, not even by the teardown, which only gives back its
    // reference; until a refresh delivers values from it again.
    void giveUpLostServer() { serverGivenUp_.store(true); }
    bool serverGivenUp() const { return serverGivenUp_.load(); }
    void disconnectTopic(std::int32_t topicId);
    void stopServer();

    // The teardown: disconnects every connected topic, terminates the
    // server (neither when it was given up) and writes "RTDClient
    // Stopped". A client another thread is still calling keeps its
    // references (Release::AtEnd) until it is destroyed. Runs once.
    enum class Release { Now, AtEnd };
    void tearDown(Release release);

    // The connected topics' ids, ascending.
    std::vector<std::int32_t> connectedTopics() const { return connectedTopics_.ids(); }
    bool mktWatchPrefix() const { return mktWatchPrefix_; }

private:
    // One second between attempts; false when interrupted meanwhile.
    bool pauseBeforeRetry() const;
    // ConnectData for one topic; true when the server took it.
    bool subscribe(std::int32_t topicId, const std::string& topicName, const std::string& fieldText, bool report);

    // The connecting thread's entry into the multithreaded apartment: made
    // by the first connect(), kept across reconnects, left when the client
    // goes, after the references below.
    std::optional<platform::ComApartment> apartment_;
    platform::ComPtr<IRtdServer> server_;
    platform::ComPtr<CallbackImpl> updateSink_;
    ConnectedTopics connectedTopics_;
    // The server's, learnt anew from each server instance.
    ServerLayout serverLayout_;
    RefreshNotices refreshNotices_;
    BatchOrder batchOrder_;
    Subscriptions subscriptions_;
    std::string progId_;
    // Set by the update thread, read by a teardown that may run on another.
    std::atomic<bool> serverGivenUp_{false};
    bool heartbeatFailureShown_ = false;
    bool tornDown_ = false;
    bool mktWatchPrefix_ = false;
    platform::Event interrupt_;
    const std::string updateEventName_;
};

// The line that waits for a server that cannot be created: it names the
// ProgID, asks whether it is registered (or, when it is, running) and
// counts the attempts, in at most kStatusWidth characters.
std::string connectWaitingText(const std::string& progId, bool registered, int attempts);

// True for "NOW.ScripRTD" in any mix of upper and lower case: that server
// wants every topic's strings to start with "MktWatch".
bool usesMktWatchPrefix(const std::string& progId);

}  // namespace tickora
