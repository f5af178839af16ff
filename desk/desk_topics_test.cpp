/*
 * Checks the escaping of a ticker into one topic level and back, the three topic builders, and the
 * reader that takes a topic apart again. The cases compare whole strings, so they pin the exact
 * text a publisher and a reader of the feed have to agree on.
 */
#include "desk/desk_topics.h"

#include <gtest/gtest.h>

namespace tickora {
namespace {

TEST(DeskTopics, TickerBecomesOneLevelAndBack) {
    // Each pair is run in both directions. Spaces and UTF-8 bytes stay as they are, while DEL is
    // escaped as a control character just like the tab.
    const std::pair<std::string, std::string> cases[] = {
        {"NIFTY", "NIFTY"},
        {"M&M", "M&M"},
        {"A/B", "A%2FB"},
        {"50%", "50%25"},
        {"X+Y#Z", "X%2BY%23Z"},
        {std::string("T\tU\x7f", 4), "T%09U%7F"},
        {"NIFTY 25JAN FUT", "NIFTY 25JAN FUT"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& [ticker, level] : cases) {
        EXPECT_EQ(encodeTopicLevel(ticker), level);
        EXPECT_EQ(decodeTopicLevel(level), ticker);
    }
}

TEST(DeskTopics, BadEscapesAreRefused) {
    // "%2" ends one digit early, and in "%%" the second '%' is no hex digit rather than an escaped
    // percent sign.
    for (const char* level : {"%", "%2", "A%G0", "%%"}) EXPECT_FALSE(decodeTopicLevel(level)) << level;
}

TEST(DeskTopics, TopicsUnderThePrefix) {
    EXPECT_EQ(statusTopic("desk/nse"), "desk/nse/status");
    EXPECT_EQ(recordTopic("desk", "A/B"), "desk/A%2FB/record");
    EXPECT_EQ(lastTopic("desk", "NIFTY"), "desk/NIFTY/last");
}

TEST(DeskTopics, ReadsTheFeedsTopicsOnly) {
    const auto record = readDeskTopic("desk/nse/A%2FB/record", "desk/nse");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, DeskTopic::Kind::Record);
    EXPECT_EQ(record->ticker, "A/B");
    const auto last = readDeskTopic("desk/X/last", "desk");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->kind, DeskTopic::Kind::Last);
    EXPECT_EQ(readDeskTopic("desk/status", "desk")->kind, DeskTopic::Kind::Status);
    // "deskx/X/last" shows that the prefix must end at a level boundary, and "desk//last" that a
    // ticker may not be empty.
    for (const char* topic : {"desk", "desk/", "deskx/X/last", "other/X/last", "desk/X/bar", "desk//last",
                              "desk/X/Y/last", "desk/%ZZ/last", "desk/X/last/more"})
        EXPECT_FALSE(readDeskTopic(topic, "desk")) << topic;
}

}  // namespace
}  // namespace tickora
