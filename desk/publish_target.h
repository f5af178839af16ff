#pragma once
// Where and as whom the publisher connects, from the Publish settings.

#include <optional>
#include <string>

#include "config/settings.h"
#include "desk/broker_url.h"

namespace tickora {

struct PublishTarget {
    BrokerUrl url;
    std::string clientId;
    std::string user;  // empty: no login
    std::string password;
};

// The client id when PublishClientId is empty: "tickora-<host>-<pid>",
// unique to this run, so that two publishers never take over each other's
// connection.
std::string defaultPublishClientId();

// None when Publish is empty. Raises a Failure naming the setting for a
// bad URL, for mqtts:// on a build without TLS, and for credentials that
// would cross the network unencrypted without AllowPlainLogin=1.
std::optional<PublishTarget> publishTargetOf(const Settings& settings);

}  // namespace tickora
