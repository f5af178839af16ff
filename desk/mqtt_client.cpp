#include "desk/mqtt_client.h"

#include <mosquitto.h>

#include "base/failure.h"
#include "platform/socket_wait.h"
#include "platform/system_error.h"

namespace tickora {

namespace {

// The library's global set-up, once for the process, undone at its end.
class MqttLibrary {
public:
    MqttLibrary() { mosquitto_lib_init(); }
    ~MqttLibrary() { mosquitto_lib_cleanup(); }
    MqttLibrary(const MqttLibrary&) = delete;
    MqttLibrary& operator=(const MqttLibrary&) = delete;
};

void useLibrary() { static MqttLibrary library; }

void require(int result, const char* what) {
    if (result != MOSQ_ERR_SUCCESS) throw Failure(std::string(what) + " - " + mqttErrorText(result));
}

}  // namespace

std::string mqttErrorText(int result) { return mosquitto_strerror(result); }

std::string mqttRefusalText(int code) { return mosquitto_connack_string(code); }

bool mqttTlsAvailable() {
    useLibrary();
    mosquitto* probe = mosquitto_new(nullptr, true, nullptr);
    if (probe == nullptr) return false;
    const bool available = mosquitto_int_option(probe, MOSQ_OPT_TLS_USE_OS_CERTS, 1) == MOSQ_ERR_SUCCESS;
    mosquitto_destroy(probe);
    return available;
}

MqttClient::MqttClient(const std::string& clientId, bool cleanSession, Events events) : events_(std::move(events)) {
    useLibrary();
    client_ = mosquitto_new(clientId.empty() ? nullptr : clientId.c_str(), cleanSession, this);
    if (client_ == nullptr) throw Failure("MQTT client not created - " + mqttErrorText(MOSQ_ERR_NOMEM));
    // Every message goes out as soon as it is published; the owner bounds
    // what it has in flight.
    mosquitto_max_inflight_messages_set(client_, 0);
    // A message is a small write: Nagle's algorithm would hold the next one
    // back until the broker acknowledged the last at the TCP level.
    mosquitto_int_option(client_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(client_, &MqttClient::onConnect);
    mosquitto_disconnect_callback_set(client_, &MqttClient::onDisconnect);
    mosquitto_publish_callback_set(client_, &MqttClient::onPublish);
    mosquitto_message_callback_set(client_, &MqttClient::onMessage);
    mosquitto_subscribe_callback_set(client_, &MqttClient::onSubscribe);
}

MqttClient::~MqttClient() { mosquitto_destroy(client_); }

void MqttClient::setLogin(const std::string& user, const std::string& password) {
    require(mosquitto_username_pw_set(client_, user.c_str(), password.empty() ? nullptr : password.c_str()),
            "MQTT login not set");
}

void MqttClient::setWill(const std::string& topic, std::string_view payload, int qos, bool retain) {
    require(mosquitto_will_set(client_, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos, retain),
            "MQTT last will not set");
}

void MqttClient::useTls() { require(mosquitto_int_option(client_, MOSQ_OPT_TLS_USE_OS_CERTS, 1), "MQTT TLS not set"); }

int MqttClient::noted(int result) {
    if (result == MOSQ_ERR_ERRNO) systemError_ = platform::lastSocketError();
    return result;
}

std::string MqttClient::reason(int result) const {
    if (result != MOSQ_ERR_ERRNO) return mqttErrorText(result);
    // The library says so when the other end closed the connection in the
    // middle of a packet (a server that is no MQTT broker).
    if (systemError_ == 0) return "the other end closed the connection";
    const std::string said = platform::systemErrorText(systemError_);
    return said.empty() ? "system error " + std::to_string(systemError_) : said;
}

int MqttClient::connect(const std::string& host, int port, int keepaliveSeconds) {
    connecting_ = true;
    platform::clearSocketError();
    return noted(mosquitto_connect_async(client_, host.c_str(), port, keepaliveSeconds));
}

int MqttClient::publish(const std::string& topic, std::string_view payload, int qos, bool retain, int* mid) {
    platform::clearSocketError();
    return noted(
        mosquitto_publish(client_, mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos, retain));
}

int MqttClient::reconnect() {
    connecting_ = true;
    platform::clearSocketError();
    return noted(mosquitto_reconnect_async(client_));
}

int MqttClient::subscribe(const std::string& pattern, int qos, int* mid) {
    return mosquitto_subscribe(client_, mid, pattern.c_str(), qos);
}

int MqttClient::loop(std::chrono::milliseconds timeout) {
    const int socket = mosquitto_socket(client_);
    if (connecting_ && socket >= 0) {
        // The library's own wait would take the failure of the attempt as
        // input and read the socket, and what it then reports depends on
        // the platform ("The connection was lost." on Windows): the reason
        // is taken from the socket first.
        platform::waitForSocketInput(socket, timeout);
        if (const unsigned long error = platform::socketConnectError(socket)) {
            systemError_ = error;
            return MOSQ_ERR_ERRNO;
        }
        timeout = std::chrono::milliseconds(0);
    }
    platform::clearSocketError();
    return noted(mosquitto_loop(client_, static_cast<int>(timeout.count()), 1));
}

int MqttClient::disconnect() { return mosquitto_disconnect(client_); }

void MqttClient::onConnect(mosquitto*, void* self, int code) {
    auto& client = *static_cast<MqttClient*>(self);
    client.connecting_ = false;
    if (client.events_.connected) client.events_.connected(code);
}

void MqttClient::onDisconnect(mosquitto*, void* self, int result) {
    auto& client = *static_cast<MqttClient*>(self);
    if (client.events_.disconnected) client.events_.disconnected(result);
}

void MqttClient::onPublish(mosquitto*, void* self, int mid) {
    auto& client = *static_cast<MqttClient*>(self);
    if (client.events_.published) client.events_.published(mid);
}

void MqttClient::onSubscribe(mosquitto*, void* self, int mid, int, const int*) {
    auto& client = *static_cast<MqttClient*>(self);
    if (client.events_.subscribed) client.events_.subscribed(mid);
}

void MqttClient::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto& client = *static_cast<MqttClient*>(self);
    if (!client.events_.message || message->topic == nullptr) return;
    const std::string_view payload(static_cast<const char*>(message->payload),
                                   message->payload == nullptr ? 0 : static_cast<std::size_t>(message->payloadlen));
    client.events_.message(message->topic, payload, message->retain);
}

}  // namespace tickora
