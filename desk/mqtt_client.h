#pragma once
// One MQTT connection through libmosquitto, owned as an object: the client
// is made in the constructor and destroyed in the destructor, and the
// library is set up once for the process by the first client. The owner
// drives the connection with loop() from one thread of its own (the
// library's thread is not used); every callback runs inside a call of that
// thread into the client.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

struct mosquitto;
struct mosquitto_message;

namespace tickora {

// What libmosquitto results mean (0 is success).
std::string mqttErrorText(int result);
// What a broker's CONNACK code means.
std::string mqttRefusalText(int code);
// Whether this build's libmosquitto has TLS.
bool mqttTlsAvailable();

class MqttClient {
public:
    struct Events {
        std::function<void(int code)> connected;  // CONNACK: 0 accepted, otherwise refused
        std::function<void(int result)> disconnected;  // 0 when asked for
        std::function<void(int mid)> published;  // the broker took a QoS 1 message
        std::function<void(int mid)> subscribed;  // the broker took a subscription
        std::function<void(std::string_view topic, std::string_view payload, bool retained)> message;
    };

    // `cleanSession` false keeps the broker's session (subscriptions and
    // missed QoS 1 messages) across connections of the same client id.
    MqttClient(const std::string& clientId, bool cleanSession, Events events);
    ~MqttClient();
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // These raise a Failure with the library's reason; set before connect().
    void setLogin(const std::string& user, const std::string& password);
    void setWill(const std::string& topic, std::string_view payload, int qos, bool retain);
    // Verifies the broker against the system's certificate authorities.
    void useTls();

    // Starts connecting without waiting for the broker (a host name is
    // looked up first); loop() completes it. Returns a libmosquitto result.
    int connect(const std::string& host, int port, int keepaliveSeconds);
    // Connects again to the same broker after the connection was lost.
    int reconnect();
    int publish(const std::string& topic, std::string_view payload, int qos, bool retain, int* mid = nullptr);
    int subscribe(const std::string& pattern, int qos, int* mid = nullptr);
    // Reads and writes what the socket allows, waiting at most `timeout`
    // for it; runs the callbacks. Returns a libmosquitto result: anything
    // but 0 means the connection is gone.
    int loop(std::chrono::milliseconds timeout);
    int disconnect();

    // What a result of the calls above means. For a failure of the system
    // (MOSQ_ERR_ERRNO) it is the system's text for the code the failed call
    // left, read at once, before anything could change it: on Windows the
    // library's own text would read a later code.
    std::string reason(int result) const;

private:
    static void onConnect(mosquitto*, void* self, int code);
    static void onDisconnect(mosquitto*, void* self, int result);
    static void onPublish(mosquitto*, void* self, int mid);
    static void onSubscribe(mosquitto*, void* self, int mid, int count, const int* grantedQos);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);

    // Keeps the system's code of a MOSQ_ERR_ERRNO result for reason().
    int noted(int result);

    mosquitto* client_ = nullptr;
    Events events_;
    // Between connect() and the broker's answer (CONNACK): a connection
    // attempt that fails is looked at on the socket itself, whose error
    // the library does not keep.
    bool connecting_ = false;
    unsigned long systemError_ = 0;
};

}  // namespace tickora
