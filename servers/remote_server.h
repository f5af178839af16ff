#pragma once
// "Tickora.Remote": the desk feed, read from an MQTT broker, served to any
// RTD client. It subscribes the publisher's retained "last" messages (the
// scrips' values at the start), its records (every trade since, as
// remote_records.h reads them) and its status under the prefix of
// RemoteBroker (read from the settings file of the process that hosts it)
// and serves the scrips' and fields' topic
// strings as the publisher's terminal took them (a scrip also by its
// ticker, the topic level of its messages), each with its last value.
// A topic the publisher does not know stays empty until it appears.
//
// The server stands and falls with its broker: ServerStart succeeds once
// the broker took the subscription, and a broker lost afterwards is told to
// the client as a lost server is (the next refresh fails with
// RPC_E_DISCONNECTED, the heartbeat answers 0); the client's next start
// succeeds once the broker is back.
//
// Each message reaches the client in a refresh of its own, so that a
// client that counts trades sees every one: a scrip's new values wait
// until the client has taken its earlier ones, at most kTakeWait; a client
// that refreshes less often (a spreadsheet) gets the latest values.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "servers/notifying_server.h"
#include "servers/remote_link.h"
#include "servers/remote_table.h"

namespace tickora::servers {

inline constexpr const char* kRemoteProgId = "Tickora.Remote";
// {1D4FEDD4-92CF-49BE-A0BF-26251CE6C8EE}
inline constexpr CLSID CLSID_TickoraRemote = {
    0x1D4FEDD4, 0x92CF, 0x49BE, {0xA0, 0xBF, 0x26, 0x25, 0x1C, 0xE6, 0xC8, 0xEE}};

class RemoteServer : public NotifyingServer {
public:
    // How long a scrip's new values wait for the client to take its old ones.
    static constexpr std::chrono::milliseconds kTakeWait{250};

    // `settingsFile`: where RemoteBroker is read; the run's settings file
    // (findSettingsFile) unless given.
    explicit RemoteServer(std::string settingsFile = {});

    HRESULT STDMETHODCALLTYPE ConnectData(LONG topicId, SAFEARRAY** strings, VARIANT_BOOL* getNewValues,
                                          VARIANT* pvarOut) override;
    HRESULT STDMETHODCALLTYPE RefreshData(LONG* topicCount, SAFEARRAY** parrayOut) override;
    HRESULT STDMETHODCALLTYPE DisconnectData(LONG topicId) override;
    HRESULT STDMETHODCALLTYPE Heartbeat(LONG* pfRes) override;

protected:
    ~RemoteServer() override;

private:
    bool prepare() override;  // reads the settings, opens the link
    void run() override;
    // A scrip's values received: into the table, and to the client when
    // they changed.
    bool receive(const RemoteLink::Received::Scrip& received);
    // Sends the values that waited for the client's connections.
    bool sendConnected();
    // A topic was connected a moment ago: more may follow.
    bool settling() const TICKORA_REQUIRES(mutex_);
    // A message that was not taken: counted, and said at the 1st, 10th,
    // 100th... ("Remote messages dropped - ").
    void dropped(const std::string& topic, const std::string& reason);
    void lose(const std::string& reason);
    // Hands the values to the client once it has taken the earlier values
    // of their topics (or kTakeWait has passed).
    bool send(std::vector<TopicValues::Pending> values);
    bool anyUntaken(const std::vector<TopicValues::Pending>& values) const TICKORA_REQUIRES(mutex_);

    const std::string settingsFile_;
    std::unique_ptr<RemoteLink> link_;  // made by prepare(), used by run()
    bool unreachableShown_ = false;  // ServerStart's own
    std::optional<bool> publisherOnline_;  // run()'s own

    RemoteTable table_ TICKORA_GUARDED_BY(mutex_);
    // Scrips whose values wait for the client to finish connecting topics.
    std::set<std::string> connectedSince_ TICKORA_GUARDED_BY(mutex_);
    std::chrono::steady_clock::time_point lastConnect_ TICKORA_GUARDED_BY(mutex_);
    bool lost_ TICKORA_GUARDED_BY(mutex_) = false;
    // The topics with a value handed over that no refresh has taken yet.
    std::set<LONG> untaken_ TICKORA_GUARDED_BY(mutex_);
    bool clientSlow_ TICKORA_GUARDED_BY(mutex_) = false;  // waited in vain since its last refresh
    platform::Condition refreshed_;
    std::uint64_t dropped_ = 0;  // run()'s own
};

}  // namespace tickora::servers
