#include "servers/remote_link.h"

#include "base/failure.h"
#include "base/text.h"
#include "desk/desk_topics.h"
#include "desk/last_payload.h"
#include "desk/mqtt_client.h"
#include "desk/record_payload.h"
#include "servers/remote_records.h"

namespace tickora::servers {
namespace {

// A broker that stops answering is noticed within about one and a half
// of these.
constexpr int kKeepaliveSeconds = 10;
constexpr int kQos = 1;
constexpr std::chrono::milliseconds kOpenTurn(100);

}  // namespace

struct RemoteLink::State {
    explicit State(const RemoteSettings& settings) : settings(settings) {}

    void connected(int code) {
        if (code != 0) {
            refusal = mqttRefusalText(code);
            return;
        }
        // Every (re)connection subscribes again: the session is clean. The
        // retained `last` messages come first, each scrip's values and the
        // names of its records' values, then the records.
        unanswered = 3;
        const std::string& prefix = settings.broker.prefix;
        if (client->subscribe(prefix + "/+/last", kQos) != 0 || client->subscribe(prefix + "/+/record", kQos) != 0 ||
            client->subscribe(statusTopic(prefix), kQos) != 0) {
            refusal = "subscription not sent";
        }
    }

    void message(std::string_view topic, std::string_view payload) {
        // An empty message clears a retained one: nothing to serve.
        if (payload.empty()) return;
        const auto deskTopic = readDeskTopic(topic, settings.broker.prefix);
        if (!deskTopic) return drop(topic, "not a topic of the feed");
        if (deskTopic->kind == DeskTopic::Kind::Status) {
            if (payload == kStatusOnline || payload == kStatusOffline) {
                received.publisherOnline = payload == kStatusOnline;
                return;
            }
            return drop(topic, "not a status");
        }
        if (deskTopic->kind == DeskTopic::Kind::Record) return record(topic, deskTopic->ticker, payload);
        auto values = readLastPayload(payload);
        if (!values) return drop(topic, "not a last message");
        // The records that waited for it come before it.
        for (auto& served : records.lastCame(deskTopic->ticker, *values)) {
            received.scrips.push_back(
                {std::string(topic), deskTopic->ticker, std::move(served.scrip), std::move(served.fields)});
        }
        Received::Scrip scrip{std::string(topic), std::move(deskTopic->ticker), std::move(values->scrip), {}};
        for (auto& [name, value] : values->fields) scrip.fields.emplace(std::move(name), std::move(value));
        received.scrips.push_back(std::move(scrip));
    }

    void record(std::string_view topic, const std::string& ticker, std::string_view payload) {
        const auto record = readRecordPayload(payload);
        if (!record) return drop(topic, "not a record message");
        RemoteRecords::Values values;
        switch (records.recordCame(ticker, *record, values)) {
            case RemoteRecords::Taken::Served:
                received.scrips.push_back(
                    {std::string(topic), ticker, std::move(values.scrip), std::move(values.fields)});
                return;
            case RemoteRecords::Taken::Refused: return drop(topic, "too many records before their scrip's last values");
            case RemoteRecords::Taken::Waiting:
            case RemoteRecords::Taken::Unread: return;
        }
    }

    void drop(std::string_view topic, std::string reason) {
        received.drops.push_back({std::string(topic), std::move(reason)});
    }

    const RemoteSettings settings;
    std::unique_ptr<MqttClient> client;
    std::optional<std::string> refusal;
    int unanswered = -1;  // subscriptions not yet answered; -1 before CONNACK
    RemoteRecords records;
    Received received;
};

RemoteLink::RemoteLink(const RemoteSettings& settings) : state_(std::make_unique<State>(settings)) {}

RemoteLink::~RemoteLink() {
    if (state_->client) state_->client->disconnect();
}

std::optional<std::string> RemoteLink::open(std::chrono::milliseconds timeout) {
    State& state = *state_;
    MqttClient::Events events;
    events.connected = [&state](int code) { state.connected(code); };
    events.subscribed = [&state](int) { --state.unanswered; };
    events.message = [&state](std::string_view topic, std::string_view payload, bool) {
        state.message(topic, payload);
    };
    try {
        state.client = std::make_unique<MqttClient>(state.settings.clientId, true, std::move(events));
        if (!state.settings.user.empty()) state.client->setLogin(state.settings.user, state.settings.password);
        if (state.settings.broker.tls) state.client->useTls();
    } catch (const Failure& failure) {
        return failure.text();
    }
    const int started =
        state.client->connect(state.settings.broker.host, state.settings.broker.port, kKeepaliveSeconds);
    if (started != 0) return state.client->reason(started);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const int result = state.client->loop(kOpenTurn);
        if (state.refusal) return state.refusal;
        if (result != 0) return state.client->reason(result);
        if (state.unanswered == 0) return std::nullopt;
    }
    return (Text("no answer within ") << timeout.count() << " ms").str();
}

std::optional<std::string> RemoteLink::poll(std::chrono::milliseconds timeout, Received& received) {
    const int result = state_->client->loop(timeout);
    received = std::move(state_->received);
    state_->received = {};
    if (state_->refusal) return state_->refusal;
    if (result != 0) return state_->client->reason(result);
    return std::nullopt;
}

}  // namespace tickora::servers
