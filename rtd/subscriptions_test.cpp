#include "rtd/subscriptions.h"

#include <gtest/gtest.h>
#include <string>

namespace tickora {
namespace {

std::string listOf(const Subscriptions& subscriptions, int most = 100) {
    std::string text;
    subscriptions.forEach([&](std::int32_t id, const std::string& name, const std::string& field) {
        text += std::to_string(id) + "=" + name + "|" + field + " ";
        return --most > 0;
    });
    return text;
}

TEST(Subscriptions, ListsEveryTopicAskedForByIdWithItsTexts) {
    Subscriptions subscriptions;
    subscriptions.add(15, "INFY-EQ", "LTP");
    subscriptions.add(1 << 20, "FAR", "LTP");
    subscriptions.add(8, "INFY-EQ", "LTT");
    subscriptions.add(-5, "NEAR", "VOL");
    subscriptions.add(0, "ACC-EQ", "LTP");
    subscriptions.add(8, "INFY-EQ", "Last Trade Time");  // asked again: the later texts
    EXPECT_EQ(listOf(subscriptions),
              "-5=NEAR|VOL 0=ACC-EQ|LTP 8=INFY-EQ|Last Trade Time 15=INFY-EQ|LTP 1048576=FAR|LTP ");
    EXPECT_EQ(listOf(subscriptions, 2), "-5=NEAR|VOL 0=ACC-EQ|LTP ");
    EXPECT_EQ(listOf(Subscriptions()), "");
}

}  // namespace
}  // namespace tickora
