#include "desk/last_payload.h"

#include <gtest/gtest.h>

#include "desk/record_payload.h"
#include "tests/support/labelled_record.h"

namespace tickora {
namespace {

ScripInfo fullScrip() {
    ScripInfo scrip;
    scrip.topicName = "NSE|NIFTY";
    scrip.ticker = "NIFTY";
    scrip.ltpField = "Last Traded Price";
    scrip.lttField = "Last Trade Time";
    scrip.volumeField = "Volume Traded Today";
    scrip.oiField = "Open Interest";
    scrip.bidField = "Bid Rate";
    scrip.askField = "Ask Rate";
    scrip.bidQtyField = "Bid Qty";
    scrip.askQtyField = "Ask Qty";
    return scrip;
}

Quote sampleQuote() {
    Quote quote;
    quote.ltp = 24355.05;
    testing::labelAt(quote, "20261224", "09:15:01", BarPeriod::Second);
    quote.volumeToday = 12345678901LL;
    quote.oi = 42;
    quote.bid = 24355;
    quote.bidQty = 75;
    quote.ask = 24355.1;
    quote.askQty = 50;
    return quote;
}

TEST(LastPayload, WritesTheScripsFieldsInOrder) {
    std::string out;
    writeLastPayload(out, 7, fullScrip(), sampleQuote(), BarPeriod::Second);
    EXPECT_EQ(out,
              "seq=7\nscrip=NSE|NIFTY\nLast Traded Price=24355.05\nLast Trade Time=09:15:01\n"
              "Volume Traded Today=12345678901\nOpen Interest=42\nBid Rate=24355\nAsk Rate=24355.1\n"
              "Bid Qty=75\nAsk Qty=50\n;fields=close time dayvolume oi bid ask bidqty askqty");
}

TEST(LastPayload, TheTradeTimeIsTheLabelsClockTimeWithATicksHundredths) {
    ScripInfo scrip;
    scrip.topicName = "GOLD";
    scrip.lttField = "LTT";
    const std::pair<BarPeriod, std::string> cases[] = {
        {BarPeriod::Tick, "09:15:01.07"}, {BarPeriod::Second, "09:15:01"}, {BarPeriod::Minute, "09:15:00"}};
    for (const auto& [period, time] : cases) {
        Quote quote;
        testing::labelAt(quote, "20261224", "09:15:01.07", period);
        std::string out;
        writeLastPayload(out, 1, scrip, quote, period);
        EXPECT_EQ(out, "seq=1\nscrip=GOLD\nLTT=" + time + "\n;fields=time") << time;
    }
}

TEST(LastPayload, LeavesOutWhatTheScripDoesNotNameOrNamesTwice) {
    ScripInfo scrip;
    scrip.topicName = "GOLD";
    scrip.ltpField = "LTP";
    scrip.lttField = "LTT";
    scrip.bidField = "LTP";  // the same topic again
    std::string out;
    writeLastPayload(out, 1, scrip, sampleQuote(), BarPeriod::Second);
    EXPECT_EQ(out, "seq=1\nscrip=GOLD\nLTP=24355.05\nLTT=09:15:01\n;fields=close time");
    EXPECT_TRUE(readLastPayload(out));
}

TEST(LastPayload, TellsTheRecordFieldOfEachValueAndAReaderOfOlderPayloadsGetsNone) {
    ScripInfo scrip;
    scrip.topicName = "GOLD";
    scrip.volumeField = "VTT";
    scrip.askQtyField = "AQ";
    scrip.ltpField = "LTP";
    std::string out;
    writeLastPayload(out, 3, scrip, sampleQuote(), BarPeriod::Second);
    const auto values = readLastPayload(out);
    ASSERT_TRUE(values) << out;
    ASSERT_EQ(values->fields.size(), 3u);
    EXPECT_EQ(values->fields[1], (std::pair<std::string, std::string>{"VTT", "12345678901"}));
    EXPECT_EQ(values->kinds, (std::vector<LastField>{LastField::Close, LastField::DayVolume, LastField::AskQty}));
    const auto older = readLastPayload("seq=3\nscrip=GOLD\nLTP=24355.05");
    ASSERT_TRUE(older);
    EXPECT_TRUE(older->kinds.empty());
    EXPECT_EQ(older->fields.size(), 1u);
}

// A record read back gives the values its scrip's `last` carried: a reader
// of the records serves the same texts.
TEST(LastPayload, AValueFromARecordReadBackIsTheLastsText) {
    for (const auto& [period, time] :
         {std::pair{BarPeriod::Tick, "09:15:01.07"}, std::pair{BarPeriod::Second, "09:15:01"},
          std::pair{BarPeriod::Minute, "09:15:00"}}) {
        SCOPED_TRACE(time);
        QuoteBar bar;
        static_cast<Quote&>(bar) = sampleQuote();
        testing::labelAt(bar, "20261224", "09:15:01.07", period);
        bar.open = bar.high = bar.low = bar.ltp = 0.1 + 0.2;  // no short decimal
        std::string last;
        writeLastPayload(last, 1, fullScrip(), bar, period);
        std::string record;
        writeRecordPayload(record, 2, period, bar);
        const auto values = readLastPayload(last);
        const auto read = readRecordPayload(record);
        ASSERT_TRUE(values && read);
        ASSERT_EQ(values->kinds.size(), values->fields.size());
        for (std::size_t i = 0; i < values->kinds.size(); ++i) {
            EXPECT_EQ(lastValueText(read->bar, read->period, values->kinds[i]), values->fields[i].second)
                << lastFieldName(values->kinds[i]);
        }
    }
}

TEST(LastPayload, RoundTripsNamesAndValuesWithTheEscapedCharacters) {
    ScripInfo scrip = fullScrip();
    scrip.topicName = "a=b%c\r\nd";
    scrip.ltpField = "P=Q";
    Quote quote = sampleQuote();
    scrip.oiField = "O%I";
    std::string out;
    writeLastPayload(out, 18446744073709551615ULL, scrip, quote, BarPeriod::Second);
    const auto values = readLastPayload(out);
    ASSERT_TRUE(values) << out;
    EXPECT_EQ(values->seq, 18446744073709551615ULL);
    EXPECT_EQ(values->scrip, scrip.topicName);
    ASSERT_EQ(values->fields.size(), 8u);
    EXPECT_EQ(values->fields[0], (std::pair<std::string, std::string>{"P=Q", "24355.05"}));
    EXPECT_EQ(values->fields[3], (std::pair<std::string, std::string>{"O%I", "42"}));
    EXPECT_EQ(values->fields[7], (std::pair<std::string, std::string>{"Ask Qty", "50"}));
}

TEST(LastPayload, BadPayloadsAreRefused) {
    const std::string many = [] {
        std::string text = "seq=1\nscrip=X";
        for (std::size_t i = 0; i <= kLastFieldLimit; ++i) text += "\nF" + std::to_string(i) + "=1";
        return text;
    }();
    const std::string cases[] = {
        "",
        "seq=1",
        "seq=x\nscrip=X",
        "seq=1,000\nscrip=X",
        "seq=0x1A\nscrip=X",
        "seq= 1\nscrip=X",
        "scrip=X\nseq=1",
        "seq=1\nname=X",
        "seq=1\nscrip=X\nLTP",
        "seq=1\nscrip=X\n=1",
        "seq=1\nscrip=X\nLTP=1\nLTP=2",
        "seq=1\nscrip=X\nLTP=1\n",
        "seq=1\nscrip=X%4",
        "seq=1\nscrip=X%41",
        "seq=1\nscrip=" + std::string(kLastTextLimit + 1, 'x'),
        many,
        "seq=1\nscrip=X\nLTP=" + std::string(kLastPayloadLimit, '1'),
        "seq=1\nscrip=X\nLTP=1\n;fields=price",
        "seq=1\nscrip=X\nLTP=1\n;fields=close time",
        "seq=1\nscrip=X\nLTP=1\n;fields=",
        "seq=1\nscrip=X\nLTP=1\n;fields=close  ",
        "seq=1\nscrip=X\n;fields=close\nLTP=1",
    };
    for (const std::string& text : cases) EXPECT_FALSE(readLastPayload(text)) << text;
    EXPECT_TRUE(readLastPayload("seq=1\nscrip=X\nLTP=a=b"));  // a raw '=' in a value is the value's
}

}  // namespace
}  // namespace tickora
