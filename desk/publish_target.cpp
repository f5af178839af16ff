#include "desk/publish_target.h"

#include "base/failure.h"
#include "desk/mqtt_client.h"
#include "platform/process_identity.h"

namespace tickora {

std::string defaultPublishClientId() {
    std::string host = platform::hostName();
    if (host.empty()) host = "host";
    return "tickora-" + host + "-" + std::to_string(platform::processId());
}

std::optional<PublishTarget> publishTargetOf(const Settings& settings) {
    if (settings.publish.empty()) return std::nullopt;
    PublishTarget target;
    target.url = parseBrokerUrl(settings.publish, "Publish");
    if (target.url.tls && !mqttTlsAvailable())
        throw Failure(
            "Publish: this build of Tickora has no TLS for mqtts://; use mqtt:// to a broker on this "
            "machine or on a trusted network");
    if (settings.publishUser.empty() && !settings.publishPassword.empty())
        throw Failure("Publish: PublishPassword is set without a PublishUser");
    const bool login = !settings.publishUser.empty() || !settings.publishPassword.empty();
    requireSafeLogin(target.url, login, settings.allowPlainLogin, "Publish");
    target.clientId = settings.publishClientId.empty() ? defaultPublishClientId() : settings.publishClientId;
    target.user = settings.publishUser;
    target.password = settings.publishPassword;
    return target;
}

}  // namespace tickora
