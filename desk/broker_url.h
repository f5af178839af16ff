#pragma once
// The broker a desk feed runs through, as the Publish and RemoteBroker
// settings name it: mqtt://host[:port]/prefix or mqtts://host[:port]/prefix.

#include <string>
#include <string_view>

namespace tickora {

inline constexpr int kMqttPort = 1883;
inline constexpr int kMqttsPort = 8883;
inline constexpr std::string_view kDefaultTopicPrefix = "tickora";

struct BrokerUrl {
    bool tls = false;  // mqtts://
    std::string host;  // a name, an IPv4 address or a bracketless IPv6 address
    int port = kMqttPort;
    std::string prefix;  // one or more topic levels, without a slash at either end

    // The URL again, always with its port: what the console shows.
    std::string text() const;
};

// Reads the URL; raises a Failure naming `setting` when it is not one.
BrokerUrl parseBrokerUrl(std::string_view url, std::string_view setting);

// Whether the host is this machine: "localhost", 127.x.x.x or ::1.
bool isLoopbackHost(std::string_view host);

// Credentials go over a plain connection only to this machine, unless the
// user allowed it (AllowPlainLogin=1); raises a Failure naming `setting`
// otherwise.
void requireSafeLogin(const BrokerUrl& url, bool hasCredentials, bool allowPlainLogin, std::string_view setting);

}  // namespace tickora
