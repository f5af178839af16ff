#include "tests/support/test_subscriber.h"

#include <stdexcept>

namespace tickora::testing {

TestSubscriber::TestSubscriber(const std::string& host, int port, const std::string& pattern,
                               const std::string& clientId)
    : pattern_(pattern) {
    MqttClient::Events events;
    events.connected = [this](int code) {
        if (code == 0) client_->subscribe(pattern_, 1);
    };
    events.subscribed = [this](int) {
        platform::LockGuard lock(mutex_);
        subscribed_ = true;
        changed_.notifyAll();
    };
    events.message = [this](std::string_view topic, std::string_view payload, bool retained) {
        platform::LockGuard lock(mutex_);
        messages_.push_back({std::string(topic), std::string(payload), retained});
        changed_.notifyAll();
    };
    client_ = std::make_unique<MqttClient>(clientId, clientId.empty(), std::move(events));
    if (client_->connect(host, port, 30) != 0) throw std::runtime_error("the test subscriber did not connect");
    thread_ = std::thread([this] { run(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    platform::LockGuard lock(mutex_);
    while (!subscribed_) {
        if (!changed_.waitUntil(mutex_, deadline)) {
            stop_ = true;
            thread_.join();
            throw std::runtime_error("the test subscriber did not subscribe");
        }
    }
}

TestSubscriber::~TestSubscriber() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void TestSubscriber::run() {
    while (!stop_) {
        if (client_->loop(std::chrono::milliseconds(20)) != 0) {
            // The broker went away: try again until it is back (the
            // subscription is made again on the CONNACK).
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            client_->reconnect();
        }
    }
    client_->disconnect();
}

std::vector<ReceivedMessage> TestSubscriber::messages() const {
    platform::LockGuard lock(mutex_);
    return messages_;
}

bool TestSubscriber::waitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& condition,
                             std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    platform::LockGuard lock(mutex_);
    while (!condition(messages_)) {
        if (!changed_.waitUntil(mutex_, deadline)) return condition(messages_);
    }
    return true;
}

bool TestSubscriber::waitForCount(const std::string& suffix, std::size_t count,
                                  std::chrono::milliseconds timeout) const {
    return waitFor([&](const auto& messages) { return onTopicsEndingWith(messages, suffix).size() >= count; }, timeout);
}

std::vector<ReceivedMessage> onTopicsEndingWith(const std::vector<ReceivedMessage>& messages,
                                                const std::string& suffix) {
    std::vector<ReceivedMessage> matching;
    for (const auto& message : messages) {
        if (message.topic.ends_with(suffix)) matching.push_back(message);
    }
    return matching;
}

}  // namespace tickora::testing
