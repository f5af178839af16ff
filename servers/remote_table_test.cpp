#include "servers/remote_table.h"

#include <gtest/gtest.h>

#include "quotes/value_conversion.h"

namespace tickora::servers {
namespace {

// Each topic's served value as "<id>:<type>:<text>", in the order given.
std::vector<std::string> shown(const std::vector<TopicValues::Pending>& values) {
    std::vector<std::string> texts;
    for (const auto& value : values) {
        texts.push_back(std::to_string(value.topicId) + ":" + std::to_string(value.value.get().vt) + ":" +
                        toText(value.value.get()));
    }
    return texts;
}

TEST(ServedValue, NumbersAreServedAsNumbersAndEverythingElseAsText) {
    struct Case {
        std::string text;
        VARTYPE type;
    };
    const Case cases[] = {
        {"25", VT_I4},    {"-3", VT_I4},    {"2147483647", VT_I4}, {"2147483648", VT_R8}, {"3000000000", VT_R8},
        {"101.5", VT_R8}, {"1e3", VT_R8},   {"09:15:02", VT_BSTR}, {"", VT_BSTR},         {"12abc", VT_BSTR},
        {" 12", VT_BSTR}, {"inf", VT_BSTR}, {"nan", VT_BSTR},      {"1e999", VT_BSTR},    {"+5", VT_BSTR},
    };
    for (const auto& c : cases) {
        const auto value = servedValue(c.text);
        EXPECT_EQ(value.get().vt, c.type) << c.text;
    }
    EXPECT_EQ(servedValue("3000000000").get().dblVal, 3000000000.0);
    EXPECT_EQ(toInt64(servedValue("3000000000").get()), 3000000000);
    EXPECT_EQ(toText(servedValue("09:15:02").get()), "09:15:02");
}

// A published value that is not wholly a number reaches Tickora as the text
// it is, which Tickora cannot read whole: never the number it begins with.
TEST(ServedValue, ANumberWrittenForPeopleIsServedAsATextNoReaderTakes) {
    for (const char* text : {"24,355.05", "1,000", "0x1A", "12abc"}) {
        const auto value = servedValue(text);
        EXPECT_EQ(value.get().vt, VT_BSTR) << text;
        EXPECT_EQ(toText(value.get()), text);
        EXPECT_EQ(readWhole(value.get()).holds, Holds::Unreadable) << text;
        EXPECT_EQ(readReal(value.get()).holds, Holds::Unreadable) << text;
        EXPECT_FALSE(toPrice(value.get())) << text;
    }
}

class RemoteTableTest : public ::testing::Test {
protected:
    RemoteTable table;
    const RemoteTable::Fields nifty{{"LTP", "101.5"}, {"LTT", "09:15:02"}, {"VTT", "1500"}};
};

TEST_F(RemoteTableTest, AConnectedScripGetsAllItsKnownFieldsTogether) {
    table.connect(7, "NIFTY", "LTP");
    table.connect(5, "NIFTY", "LTT");
    table.connect(6, "NIFTY", "Bid");  // the publisher does not know it
    table.connect(9, "OTHER", "LTP");
    EXPECT_TRUE(table.valuesOf("NIFTY").empty());
    EXPECT_EQ(table.store("NIFTY", nifty), RemoteTable::Stored::Changed);
    EXPECT_EQ(shown(table.valuesOf("NIFTY")), (std::vector<std::string>{"5:8:09:15:02", "7:5:101.5"}));
    EXPECT_TRUE(table.valuesOf("OTHER").empty());
}

TEST_F(RemoteTableTest, ARepeatChangesNothingAndANewStateReplacesTheOld) {
    table.connect(1, "NIFTY", "VTT");
    table.connect(2, "NIFTY", "LTP");
    ASSERT_EQ(table.store("NIFTY", nifty), RemoteTable::Stored::Changed);
    EXPECT_EQ(table.store("NIFTY", nifty), RemoteTable::Stored::Unchanged);
    // A field the publisher no longer sends is gone.
    EXPECT_EQ(table.store("NIFTY", {{"LTP", "102"}}), RemoteTable::Stored::Changed);
    EXPECT_EQ(shown(table.valuesOf("NIFTY")), (std::vector<std::string>{"2:3:102"}));
}

TEST_F(RemoteTableTest, ADisconnectedTopicGetsNothingAndTwoTopicsMayShareAField) {
    table.connect(1, "NIFTY", "LTP");
    table.connect(2, "NIFTY", "LTP");
    table.connect(3, "NIFTY", "LTT");
    table.disconnect(3);
    table.disconnect(42);  // never connected
    table.store("NIFTY", nifty);
    EXPECT_EQ(shown(table.valuesOf("NIFTY")), (std::vector<std::string>{"1:5:101.5", "2:5:101.5"}));
    // A topic connected again stands for its new strings only.
    table.connect(1, "OTHER", "LTP");
    table.store("OTHER", {{"LTP", "7"}});
    EXPECT_EQ(shown(table.valuesOf("NIFTY")), (std::vector<std::string>{"2:5:101.5"}));
    EXPECT_EQ(shown(table.valuesOf("OTHER")), (std::vector<std::string>{"1:3:7"}));
}

// A client names a scrip by its topic string or by its ticker; a topic
// string wins over another scrip's ticker of the same text.
TEST_F(RemoteTableTest, AScripIsServedByItsTickerTooAndATopicStringWinsOverATicker) {
    struct Stored {
        std::string scrip;
        std::string ticker;
        std::string ltp;
    };
    struct Case {
        const char* what;
        std::vector<Stored> stored;  // in this order
        std::string name;  // the client's
        std::string scripServed;  // none: nothing served
    };
    const Case cases[] = {
        {"the topic string", {{"NIFTY-FUT", "NIFTY", "1"}}, "NIFTY-FUT", "NIFTY-FUT"},
        {"the ticker", {{"NIFTY-FUT", "NIFTY", "1"}}, "NIFTY", "NIFTY-FUT"},
        {"neither", {{"NIFTY-FUT", "NIFTY", "1"}}, "NIFTY-EQ", ""},
        {"no ticker given", {{"NIFTY-FUT", "", "1"}}, "NIFTY", ""},
        {"a topic string and a ticker, stored later", {{"A-FUT", "A", "1"}, {"A", "A-EQ", "2"}}, "A", "A"},
        {"a topic string and a ticker, stored first", {{"A", "A-EQ", "2"}, {"A-FUT", "A", "1"}}, "A", "A"},
        {"the other scrip's own ticker", {{"A-FUT", "A", "1"}, {"A", "A-EQ", "2"}}, "A-EQ", "A"},
        {"a ticker moved to another scrip", {{"X-FUT", "X", "1"}, {"X-EQ", "X", "2"}}, "X", "X-EQ"},
        {"a scrip's new ticker", {{"X-FUT", "X", "1"}, {"X-FUT", "Y", "1"}}, "Y", "X-FUT"},
        {"a scrip's old ticker", {{"X-FUT", "X", "1"}, {"X-FUT", "Y", "1"}}, "X", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoteTable table;
        table.connect(1, c.name, "LTP");
        std::string ltpServed;
        for (const auto& stored : c.stored) {
            ASSERT_EQ(table.store(stored.scrip, {{"LTP", stored.ltp}}, stored.ticker), RemoteTable::Stored::Changed);
            if (stored.scrip == c.scripServed) ltpServed = stored.ltp;
        }
        const std::string& scrip = table.scripOf(c.name);
        EXPECT_EQ(shown(table.valuesOf(c.name)),
                  c.scripServed.empty() ? std::vector<std::string>{} : std::vector<std::string>{"1:3:" + ltpServed});
        EXPECT_EQ(scrip, c.scripServed.empty() ? c.name : c.scripServed);
        if (!c.scripServed.empty()) {
            EXPECT_EQ(shown(table.valuesOf(c.scripServed)), shown(table.valuesOf(c.name)));
        }
    }
}

TEST_F(RemoteTableTest, ATopicNamedByTickerAndOneByTopicStringGetTheScripsValuesTogether) {
    table.connect(4, "NIFTY", "LTP");
    table.connect(2, "NIFTY-FUT", "LTT");
    table.connect(3, "NIFTY-FUT", "LTP");
    ASSERT_EQ(table.store("NIFTY-FUT", nifty, "NIFTY"), RemoteTable::Stored::Changed);
    EXPECT_EQ(shown(table.valuesOf("NIFTY-FUT")), (std::vector<std::string>{"2:8:09:15:02", "3:5:101.5", "4:5:101.5"}));
    // The same values under a new ticker are news for the topics of that
    // ticker.
    table.connect(5, "NIFTY-I", "LTP");
    EXPECT_EQ(table.store("NIFTY-FUT", nifty, "NIFTY"), RemoteTable::Stored::Unchanged);
    EXPECT_EQ(table.store("NIFTY-FUT", nifty, "NIFTY-I"), RemoteTable::Stored::Changed);
    EXPECT_EQ(shown(table.valuesOf("NIFTY-FUT")), (std::vector<std::string>{"2:8:09:15:02", "3:5:101.5", "5:5:101.5"}));
}

TEST_F(RemoteTableTest, ScripsAndFieldsBeyondTheBoundsAreRefused) {
    RemoteTable::Fields many;
    for (std::size_t i = 0; i <= RemoteTable::kFieldLimit; ++i) many["F" + std::to_string(i)] = "1";
    EXPECT_EQ(table.store("WIDE", many), RemoteTable::Stored::Refused);
    EXPECT_EQ(table.scripCount(), 0u);
    for (std::size_t i = 0; i < RemoteTable::kScripLimit; ++i) {
        ASSERT_EQ(table.store("S" + std::to_string(i), {{"LTP", "1"}}), RemoteTable::Stored::Changed);
    }
    EXPECT_EQ(table.store("ONE-TOO-MANY", nifty), RemoteTable::Stored::Refused);
    // A scrip already held still takes its new values.
    EXPECT_EQ(table.store("S0", {{"LTP", "2"}}), RemoteTable::Stored::Changed);
    EXPECT_EQ(table.scripCount(), RemoteTable::kScripLimit);
}

}  // namespace
}  // namespace tickora::servers
