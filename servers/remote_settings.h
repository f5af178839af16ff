#pragma once
// Tickora.Remote's settings, from the settings file of the process that
// hosts it: RemoteBroker (the URL form of desk/broker_url.h), and
// optionally RemoteClientId, RemoteUser, RemotePassword and
// AllowPlainLogin. The password is never shown.

#include <string>

#include "config/settings_file.h"
#include "desk/broker_url.h"

namespace tickora::servers {

struct RemoteSettings {
    BrokerUrl broker;
    std::string clientId;  // empty: the library makes a random one
    std::string user;
    std::string password;
};

// Raises a Failure naming the setting that is wrong: a URL that is none,
// mqtts:// in a build without TLS, a password without a user, or a login
// that would cross the network unencrypted without AllowPlainLogin=1.
RemoteSettings readRemoteSettings(const SettingsFile& file);

}  // namespace tickora::servers
