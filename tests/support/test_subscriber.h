#pragma once
// An MQTT subscriber for tests: connects to a broker, subscribes a topic
// pattern and collects every message it gets, on a thread of its own.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desk/mqtt_client.h"
#include "platform/sync.h"

namespace tickora::testing {

struct ReceivedMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
};

class TestSubscriber {
public:
    // Returns once the subscription is in place (raises after 10 s). With
    // a `clientId` the session is kept: a persistent broker holds what the
    // subscriber misses while it is away.
    TestSubscriber(const std::string& host, int port, const std::string& pattern, const std::string& clientId = {});
    ~TestSubscriber();
    TestSubscriber(const TestSubscriber&) = delete;
    TestSubscriber& operator=(const TestSubscriber&) = delete;

    std::vector<ReceivedMessage> messages() const;
    // Waits until the messages so far satisfy the condition; false after
    // the timeout.
    bool waitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    // Waits for `count` messages on topics that end with `suffix`.
    bool waitForCount(const std::string& suffix, std::size_t count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

private:
    void run();

    std::unique_ptr<MqttClient> client_;
    std::string pattern_;
    mutable platform::Lock mutex_;
    mutable platform::Condition changed_;
    std::vector<ReceivedMessage> messages_ TICKORA_GUARDED_BY(mutex_);
    bool subscribed_ TICKORA_GUARDED_BY(mutex_) = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The messages whose topic ends with `suffix`.
std::vector<ReceivedMessage> onTopicsEndingWith(const std::vector<ReceivedMessage>& messages,
                                                const std::string& suffix);

}  // namespace tickora::testing
