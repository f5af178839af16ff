#include "servers/remote_settings.h"

#include "base/failure.h"
#include "desk/mqtt_client.h"

namespace tickora::servers {

RemoteSettings readRemoteSettings(const SettingsFile& file) {
    RemoteSettings settings;
    settings.broker = parseBrokerUrl(file.readIniString("RemoteBroker"), "RemoteBroker");
    if (settings.broker.tls && !mqttTlsAvailable()) {
        throw Failure("RemoteBroker: this build of Tickora has no TLS; mqtts:// cannot be used");
    }
    settings.clientId = file.readIniString("RemoteClientId");
    settings.user = file.readIniString("RemoteUser");
    settings.password = file.readIniString("RemotePassword");
    if (settings.user.empty() && !settings.password.empty()) {
        throw Failure("RemoteBroker: RemotePassword is set without a RemoteUser");
    }
    const bool hasCredentials = !settings.user.empty();
    requireSafeLogin(settings.broker, hasCredentials, file.readIniInt("AllowPlainLogin") == 1, "RemoteBroker");
    return settings;
}

}  // namespace tickora::servers
