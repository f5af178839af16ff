#include "desk/broker_url.h"

#include <gtest/gtest.h>

#include "base/failure.h"

namespace tickora {
namespace {

struct GoodUrl {
    const char* text;
    bool tls;
    const char* host;
    int port;
    const char* prefix;
};

TEST(BrokerUrl, ReadsEveryForm) {
    const GoodUrl cases[] = {
        {"mqtt://broker", false, "broker", 1883, "tickora"},
        {"mqtt://broker/", false, "broker", 1883, "tickora"},
        {"mqtt://127.0.0.1:1884/desk", false, "127.0.0.1", 1884, "desk"},
        {"mqtt://broker.example.com/desk/nse/", false, "broker.example.com", 1883, "desk/nse"},
        {"mqtts://broker", true, "broker", 8883, "tickora"},
        {"mqtts://broker:443/a/b/c", true, "broker", 443, "a/b/c"},
        {"mqtt://[::1]:1900/x", false, "::1", 1900, "x"},
        {"mqtt://[fe80::1]/x", false, "fe80::1", 1883, "x"},
        {"mqtt://my_host-1/p.q", false, "my_host-1", 1883, "p.q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const BrokerUrl url = parseBrokerUrl(c.text, "Publish");
        EXPECT_EQ(url.tls, c.tls);
        EXPECT_EQ(url.host, c.host);
        EXPECT_EQ(url.port, c.port);
        EXPECT_EQ(url.prefix, c.prefix);
    }
}

TEST(BrokerUrl, RefusesWhatIsNotOneNamingTheSetting) {
    const char* cases[] = {
        "",
        "broker:1883",
        "tcp://broker",
        "mqtt://",
        "mqtt://:1883/p",
        "mqtt://broker:/p",
        "mqtt://broker:0/p",
        "mqtt://broker:65536/p",
        "mqtt://broker:18x3/p",
        "mqtt://user:secret@broker/p",
        "mqtt://broker/p?x=1",
        "mqtt://broker/a//b",
        "mqtt://broker//",
        "mqtt://broker/a/+/b",
        "mqtt://broker/#",
        "mqtt://broker/a\tb",
        "mqtt://bro ker/p",
        "mqtt://[::1/p",
        "mqtt://[::1]x/p",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        try {
            parseBrokerUrl(text, "RemoteBroker");
            ADD_FAILURE() << "taken";
        } catch (const Failure& failure) {
            EXPECT_TRUE(failure.text().starts_with("RemoteBroker should be mqtt://")) << failure.text();
        }
    }
}

TEST(BrokerUrl, TextShowsThePort) {
    EXPECT_EQ(parseBrokerUrl("mqtt://h/p", "Publish").text(), "mqtt://h:1883/p");
    EXPECT_EQ(parseBrokerUrl("mqtts://[::1]/a/b", "Publish").text(), "mqtts://[::1]:8883/a/b");
}

TEST(BrokerUrl, LoopbackHosts) {
    for (const char* host : {"localhost", "127.0.0.1", "127.1.2.3", "::1"}) EXPECT_TRUE(isLoopbackHost(host)) << host;
    for (const char* host : {"127.example.com", "128.0.0.1", "10.0.0.1", "broker", "localhost.evil", "::2"})
        EXPECT_FALSE(isLoopbackHost(host)) << host;
}

TEST(BrokerUrl, CredentialsCrossTheNetworkOnlyEncryptedOrWhenAllowed) {
    struct Case {
        const char* url;
        bool credentials;
        bool allowPlain;
        bool refused;
    };
    const Case cases[] = {
        {"mqtt://10.0.0.5/p", true, false, true},   {"mqtt://10.0.0.5/p", true, true, false},
        {"mqtt://10.0.0.5/p", false, false, false}, {"mqtts://10.0.0.5/p", true, false, false},
        {"mqtt://127.0.0.1/p", true, false, false}, {"mqtt://localhost/p", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const BrokerUrl url = parseBrokerUrl(c.url, "Publish");
        if (c.refused) {
            try {
                requireSafeLogin(url, c.credentials, c.allowPlain, "Publish");
                ADD_FAILURE() << "taken";
            } catch (const Failure& failure) {
                EXPECT_TRUE(failure.text().starts_with("Publish: ")) << failure.text();
                EXPECT_NE(failure.text().find("AllowPlainLogin=1"), std::string::npos);
            }
        } else {
            EXPECT_NO_THROW(requireSafeLogin(url, c.credentials, c.allowPlain, "Publish"));
        }
    }
}

}  // namespace
}  // namespace tickora
