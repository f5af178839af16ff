#include "desk/publish_target.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "desk/mqtt_client.h"
#include "platform/process_identity.h"

namespace tickora {
namespace {

Settings publishing(const std::string& url, const std::string& user = {}, const std::string& password = {},
                    bool allowPlainLogin = false) {
    Settings settings;
    settings.publish = url;
    settings.publishUser = user;
    settings.publishPassword = password;
    settings.allowPlainLogin = allowPlainLogin;
    return settings;
}

// The failure's text, or "taken".
std::string refusal(const Settings& settings) {
    try {
        publishTargetOf(settings);
        return "taken";
    } catch (const Failure& failure) {
        return failure.text();
    }
}

TEST(PublishTarget, NoneWithoutPublish) { EXPECT_FALSE(publishTargetOf(Settings())); }

TEST(PublishTarget, TakesTheUrlAndTheLogin) {
    Settings settings = publishing("mqtt://localhost:1884/desk/a", "trader", "pw");
    settings.publishClientId = "desk-feed";
    const auto target = publishTargetOf(settings);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->url.text(), "mqtt://localhost:1884/desk/a");
    EXPECT_EQ(target->clientId, "desk-feed");
    EXPECT_EQ(target->user, "trader");
    EXPECT_EQ(target->password, "pw");
}

TEST(PublishTarget, TheDefaultClientIdIsThisRunsOwn) {
    const auto target = publishTargetOf(publishing("mqtt://localhost/desk"));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->clientId, defaultPublishClientId());
    EXPECT_TRUE(target->clientId.starts_with("tickora-"));
    EXPECT_TRUE(target->clientId.ends_with("-" + std::to_string(platform::processId())));
}

TEST(PublishTarget, CredentialsGoUnencryptedToAnotherMachineOnlyWhenAllowed) {
    struct Case {
        Settings settings;
        bool refused;
    };
    const Case cases[] = {
        {publishing("mqtt://192.168.1.20/desk", "trader", "s3cret"), true},
        {publishing("mqtt://broker.example.com/desk", "", "s3cret"), true},  // and no user either
        {publishing("mqtt://192.168.1.20/desk", "trader", ""), true},
        {publishing("mqtt://192.168.1.20/desk", "trader", "s3cret", true), false},
        {publishing("mqtt://127.0.0.1/desk", "trader", "s3cret"), false},
        {publishing("mqtt://192.168.1.20/desk"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.publish + " " + c.settings.publishUser);
        const std::string text = refusal(c.settings);
        if (c.refused) {
            EXPECT_TRUE(text.starts_with("Publish: ")) << text;
            EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
        } else {
            EXPECT_EQ(text, "taken");
        }
    }
}

TEST(PublishTarget, AnEncryptedUrlNeedsABuildWithTls) {
    const std::string text = refusal(publishing("mqtts://broker.example.com/desk", "trader", "s3cret"));
    if (mqttTlsAvailable()) {
        EXPECT_EQ(text, "taken");
    } else {
        EXPECT_TRUE(text.starts_with("Publish: this build of Tickora has no TLS")) << text;
    }
}

TEST(PublishTarget, ABadUrlNamesTheSetting) {
    EXPECT_TRUE(refusal(publishing("http://broker/desk")).starts_with("Publish should be mqtt://"))
        << refusal(publishing("http://broker/desk"));
}

}  // namespace
}  // namespace tickora
