// The whole program publishing over mqtts:// to a broker with a TLS
// listener and a login. A throwaway certificate authority and a server
// certificate for 127.0.0.1 are made with openssl in a scratch folder. The
// publisher checks the server's certificate, and its name, against the
// system's store, which OpenSSL lets SSL_CERT_FILE name.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "tests/support/replay_program.h"
#include "tests/support/test_broker.h"

namespace tickora::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kOpenssl = "/usr/bin/openssl";
constexpr const char* kSubscriber = "/usr/bin/mosquitto_sub";
// The broker's one user, "other", with the password "otherpass".
constexpr const char* kPasswords =
    "other:$7$101$ReZSZeYN2gdmTDMa$luCl4okJV2BIZtpDHt5gfxF4mXXE3JqQdplqocqh8yicYhPs8hqoEKhsyXE6bHoGIZ/"
    "fGJVR1E9qxDWb1/h+cw==\n";

// Runs the command with its output into `output` (by default nowhere).
bool succeeds(const std::string& command, const std::string& output = "/dev/null") {
    return std::system((command + " >" + output + " 2>/dev/null").c_str()) == 0;
}

class PublishTlsTest : public ReplayProgramTest {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kOpenssl)) GTEST_SKIP() << "no " << kOpenssl;
        const std::string openssl = std::string(kOpenssl) + " ";
        const auto at = [&](const std::string& name) { return scratch.file(name); };
        writeFile(at("server.ext"), "subjectAltName=IP:127.0.0.1\n");
        ASSERT_TRUE(succeeds(openssl + "req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Desk-Test-CA -keyout " +
                             at("ca.key") + " -out " + at("ca.crt")));
        ASSERT_TRUE(succeeds(openssl + "req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + at("server.key") +
                             " -out " + at("server.csr")));
        ASSERT_TRUE(succeeds(openssl + "x509 -req -days 2 -in " + at("server.csr") + " -CA " + at("ca.crt") +
                             " -CAkey " + at("ca.key") + " -CAcreateserial -extfile " + at("server.ext") + " -out " +
                             at("server.crt")));
        writeFile(at("passwords"), kPasswords);
        // The settings follow the broker's listener: it speaks TLS only.
        broker = std::make_unique<TestBroker>("certfile " + at("server.crt") + "\nkeyfile " + at("server.key") +
                                              "\npassword_file " + at("passwords") + "\n");
    }

    std::string url() const { return "mqtts://127.0.0.1:" + std::to_string(broker->port()) + "/desk"; }

    void publishingSettings(const std::string& password) {
        settings("RTDServerProgID=Tickora.Replay\nRefreshPeriod=50\nBarPeriod=0\nClient=Files\nPublish=" + url() +
                     "\nPublishUser=other\nPublishPassword=" + password + "\n",
                 {"A-EQ;A;LTP;LTT;VTT"});
    }

    static std::string twoTrades() {
        return "batch\ntopic A-EQ|VTT|i4|100\ntopic A-EQ|LTT|str|11:00:00\ntopic A-EQ|LTP|r8|50.25\nend\nwait 100\n"
               "batch\ntopic A-EQ|VTT|i4|110\ntopic A-EQ|LTT|str|11:00:01\ntopic A-EQ|LTP|r8|50.5\nend\n";
    }

    TempFolder scratch;
    std::unique_ptr<TestBroker> broker;
};

TEST_F(PublishTlsTest, PublishesOverTlsWithALoginToABrokerItsStoreTrusts) {
    publishingSettings("otherpass");
    auto run = start(twoTrades(), {{"SSL_CERT_FILE", scratch.file("ca.crt")}});
    ASSERT_TRUE(run->waitForOutput("Publishing to " + url() + "\n")) << run->output();
    ASSERT_TRUE(eventually([&] { return file("out/last_prices.csv") == "A:50.5\n"; })) << run->output();
    run->signal(SIGINT);
    ASSERT_TRUE(run->wait(10s)) << run->output();
    EXPECT_EQ(run->output().find("otherpass"), std::string::npos) << run->output();
    if (!std::filesystem::exists(kSubscriber)) GTEST_SKIP() << "no " << kSubscriber << " to read the feed back";
    // The broker holds the last values the publisher sent over TLS.
    const std::string received = scratch.file("received.txt");
    ASSERT_TRUE(succeeds(std::string(kSubscriber) + " --cafile " + scratch.file("ca.crt") + " -h 127.0.0.1 -p " +
                             std::to_string(broker->port()) + " -u other -P otherpass -t desk/A/last -C 1 -W 20",
                         received));
    EXPECT_NE(readFile(received).find("\nLTP=50.5"), std::string::npos) << readFile(received);
}

TEST_F(PublishTlsTest, AnUntrustedCertificateOrAWrongPasswordIsRefused) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> environment;
        const char* password;
    };
    const Case cases[] = {
        {"a server certificate the system's store does not trust", {}, "otherpass"},
        {"a wrong password", {{"SSL_CERT_FILE", scratch.file("ca.crt")}}, "wrong-pass"},
    };
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.what);
        publishingSettings(refused.password);
        std::filesystem::remove(folder.file("out/last_prices.csv"));
        // The feed goes on without the broker.
        auto run = start(twoTrades(), refused.environment);
        ASSERT_TRUE(run->waitForOutput("Publish broker unreachable - ")) << run->output();
        EXPECT_TRUE(eventually([&] { return file("out/last_prices.csv") == "A:50.5\n"; })) << run->output();
        run->signal(SIGINT);
        ASSERT_TRUE(run->wait(10s)) << run->output();
        EXPECT_EQ(run->output().find("Publishing to "), std::string::npos) << run->output();
        EXPECT_EQ(run->output().find(refused.password), std::string::npos) << run->output();
    }
}

}  // namespace
}  // namespace tickora::testing
