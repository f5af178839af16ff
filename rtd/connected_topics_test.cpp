#include "rtd/connected_topics.h"

#include <gtest/gtest.h>

namespace tickora {
namespace {

TEST(ConnectedTopics, KnowsEveryIdInTheTableAndBeyondIt) {
    ConnectedTopics topics = {7, 0, -5, 1 << 20, 7};
    EXPECT_EQ(topics.ids(), (std::vector<std::int32_t>{-5, 0, 7, 1 << 20}));
    const struct {
        std::int32_t id;
        bool connected;
    } cases[] = {{0, true},  {7, true},       {-5, true},  {1 << 20, true},       {1, false},
                 {8, false}, {100000, false}, {-1, false}, {(1 << 20) + 1, false}};
    for (const auto& c : cases) EXPECT_EQ(topics.contains(c.id), c.connected) << c.id;
}

TEST(ConnectedTopics, ATopicDisconnectedAndConnectedAgainCountsOnce) {
    ConnectedTopics topics = {3, -5};
    for (const std::int32_t id : {3, -5, 3, 200}) topics.erase(id);  // twice, and one never connected
    EXPECT_TRUE(topics.empty());
    EXPECT_FALSE(topics.contains(3));
    EXPECT_FALSE(topics.contains(-5));
    topics.insert(3);
    topics.insert(-5);
    EXPECT_TRUE(topics.contains(3));
    EXPECT_TRUE(topics.contains(-5));
    EXPECT_EQ(topics.ids(), (std::vector<std::int32_t>{-5, 3}));
    topics.erase(3);
    topics.erase(-5);
    EXPECT_TRUE(topics.empty());
    topics.insert(4);
    topics.clear();
    EXPECT_TRUE(topics.empty());
    EXPECT_FALSE(topics.contains(4));
}

}  // namespace
}  // namespace tickora
