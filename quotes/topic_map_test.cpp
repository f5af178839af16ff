#include "quotes/topic_map.h"

#include <gtest/gtest.h>

#include "tests/support/console_capture.h"

namespace tickora {
namespace {

TEST(TopicMap, MapsEveryIdOfEveryScripAndNothingElse) {
    const TopicMap map(2);
    EXPECT_EQ(map.size(), 16);
    for (std::int32_t g = 0; g < 2; ++g) {
        for (std::int32_t k = 0; k < 8; ++k) {
            const auto entry = map.lookup(topicIdFor(g, static_cast<TopicField>(k)));
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->scripIndex, g);
            EXPECT_EQ(static_cast<std::int32_t>(entry->field), k);
        }
    }
    EXPECT_EQ(topicIdFor(0, TopicField::LTP), 7);
    EXPECT_EQ(topicIdFor(1, TopicField::OI), 8);
    EXPECT_FALSE(map.lookup(16));
    EXPECT_FALSE(map.lookup(-8));
}

TEST(SubscribeScrips, ConnectsEachScripsTopicsAfterItsTicker) {
    Settings settings;
    ScripInfo first;
    first.topicName = "ACC-EQ";
    first.ticker = "ACC";
    first.ltpField = "LTP";
    ScripInfo second;
    second.topicName = "SBI-EQ";
    second.ticker = "SBI";
    second.ltpField = "ltp";
    second.lttField = "ltt";
    second.volumeField = "vol";
    second.oiField = "oi";
    second.bidField = "bid";
    second.askField = "ask";
    second.bidQtyField = "bq";
    second.askQtyField = "aq";
    settings.scrips = {first, second};
    settings.scripCount = 2;

    testing::ConsoleCapture console;
    std::string calls;
    subscribeScrips(settings, [&](std::int32_t id, const std::string& name, const std::string& field) {
        calls += std::to_string(id) + " " + name + " " + field + "\n";
        writeConsoleLine("connect " + std::to_string(id));
    });
    EXPECT_EQ(calls,
              "7 ACC-EQ LTP\n1 ACC-EQ \n2 ACC-EQ \n0 ACC-EQ \n3 ACC-EQ \n4 ACC-EQ \n5 ACC-EQ \n6 ACC-EQ \n"
              "15 SBI-EQ ltp\n9 SBI-EQ ltt\n10 SBI-EQ vol\n8 SBI-EQ oi\n11 SBI-EQ bid\n12 SBI-EQ ask\n13 SBI-EQ bq\n"
              "14 SBI-EQ aq\n");
    EXPECT_EQ(console.text().substr(0, 14), "ACC\nconnect 7\n");
    EXPECT_NE(console.text().find("connect 6\nSBI\nconnect 15\n"), std::string::npos);
}

}  // namespace
}  // namespace tickora
