#include "desk/record_payload.h"

#include <gtest/gtest.h>
#include <limits>

#include "tests/support/labelled_record.h"

namespace tickora {
namespace {

QuoteBar sampleBar() {
    QuoteBar bar;
    testing::labelAt(bar, "20261224", "09:15:01", BarPeriod::Tick);
    bar.open = 24350.05;
    bar.high = 24361.1;
    bar.low = 0.1 + 0.2;  // a double whose shortest text is long
    bar.ltp = 24355.0;
    bar.volume = 150;
    bar.volumeToday = 12345678901LL;
    bar.oi = 987654;
    bar.bid = 24354.95;
    bar.bidQty = 75;
    bar.ask = 24355.1;
    bar.askQty = 50;
    return bar;
}

TEST(RecordPayload, WritesTheDocumentedLine) {
    std::string out;
    writeRecordPayload(out, 42, BarPeriod::Minute, sampleBar());
    EXPECT_EQ(out,
              "seq=42 1m 20261224 09:15:01 24350.05 24361.1 0.30000000000000004 24355 150 12345678901 987654 "
              "24354.95 75 24355.1 50");
}

TEST(RecordPayload, RoundTripsExactly) {
    const BarPeriod periods[] = {BarPeriod::Tick, BarPeriod::Second, BarPeriod::Minute};
    QuoteBar extreme = sampleBar();
    testing::labelAt(extreme, "20261224", "23:59:59.99", BarPeriod::Tick);
    extreme.open = std::numeric_limits<double>::denorm_min();
    extreme.high = std::numeric_limits<double>::max();
    extreme.low = -1e-300;
    extreme.volume = std::numeric_limits<std::int32_t>::min();
    extreme.volumeToday = std::numeric_limits<std::int64_t>::max();
    extreme.oi = std::numeric_limits<std::int64_t>::min();
    for (const QuoteBar& bar : {sampleBar(), extreme}) {
        for (const BarPeriod period : periods) {
            std::string out;
            writeRecordPayload(out, std::numeric_limits<std::uint64_t>::max(), period, bar);
            ASSERT_LE(out.size(), kRecordPayloadLimit);
            const auto record = readRecordPayload(out);
            ASSERT_TRUE(record) << out;
            EXPECT_EQ(record->seq, std::numeric_limits<std::uint64_t>::max());
            EXPECT_EQ(record->period, period);
            const QuoteBar& read = record->bar;
            EXPECT_EQ(read.date, bar.date);
            // The label of the period: a bar's starts at its second or minute.
            EXPECT_EQ(read.instant, labelInstantOf(bar.instant, period));
            EXPECT_EQ(read.time, labelText(labelInstantOf(bar.instant, period), period));
            EXPECT_EQ(read.open, bar.open);
            EXPECT_EQ(read.high, bar.high);
            EXPECT_EQ(read.low, bar.low);
            EXPECT_EQ(read.ltp, bar.ltp);
            EXPECT_EQ(read.volume, bar.volume);
            EXPECT_EQ(read.volumeToday, bar.volumeToday);
            EXPECT_EQ(read.oi, bar.oi);
            EXPECT_EQ(read.bid, bar.bid);
            EXPECT_EQ(read.bidQty, bar.bidQty);
            EXPECT_EQ(read.ask, bar.ask);
            EXPECT_EQ(read.askQty, bar.askQty);
        }
    }
}

TEST(RecordPayload, TheTimeIsTheLabelsClockTimeAndBack) {
    struct Case {
        BarPeriod period;
        const char* label;
        const char* time;
    };
    const Case cases[] = {
        {BarPeriod::Tick, "09:15:01.07", "09:15:01.07"},
        {BarPeriod::Second, "091501", "09:15:01"},
        {BarPeriod::Minute, "0915", "09:15:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QuoteBar bar = sampleBar();
        testing::labelAt(bar, "20261224", "09:15:01.07", c.period);
        std::string out;
        writeRecordPayload(out, 1, c.period, bar);
        EXPECT_NE(out.find(std::string(" ") + c.time + " "), std::string::npos) << out;
        const auto record = readRecordPayload(out);
        ASSERT_TRUE(record) << out;
        EXPECT_EQ(record->bar.time, c.label);
        EXPECT_EQ(record->bar.instant, bar.instant);
    }
    // A payload's time of one to three digits after the second reads as the
    // tick's hundredths.
    for (const auto& [time, label] : {std::pair{"09:15:01", "09:15:01.00"}, std::pair{"09:15:01.5", "09:15:01.50"},
                                      std::pair{"09:15:01.567", "09:15:01.56"}}) {
        const auto record = readRecordPayload(std::string("seq=1 tick 20261224 ") + time + " 1 1 1 1 1 1 1 1 1 1 1");
        ASSERT_TRUE(record) << time;
        EXPECT_EQ(record->bar.time, label);
    }
}

TEST(RecordPayload, BadPayloadsAreRefused) {
    const std::string good = "seq=1 tick 20261224 09:15:01 1 2 0.5 1.5 10 100 0 1.4 5 1.6 7";
    ASSERT_TRUE(readRecordPayload(good));
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string cases[] = {
        "",
        good + " ",
        " " + good,
        good + "\n",
        good + " 8",
        replaced(" 7", ""),
        replaced(" 1 2", "  1 2"),
        replaced("seq=1", "seq=-1"),
        replaced("seq=1", "seq="),
        replaced("seq=1", "sq=1"),
        replaced("seq=1", "seq=18446744073709551616"),
        replaced("tick", "5m"),
        replaced("20261224", "2026122"),
        replaced("20261224", "20261324"),
        replaced("20261224", "2026-1224"),
        replaced("09:15:01", "24:00:00"),
        replaced("09:15:01", "09:60:00"),
        replaced("09:15:01", "9:15:01"),
        replaced("09:15:01", "09:15:01.1234"),
        replaced("09:15:01", "09:15:01."),
        replaced("09:15:01", "091501"),
        replaced("09:15:01", "09:15:01,123"),
        replaced(" 1 2 ", " x 2 "),
        replaced(" 1 2 ", " nan 2 "),
        replaced(" 1 2 ", " inf 2 "),
        replaced(" 1 2 ", " +1 2 "),
        replaced(" 1 2 ", " 1e999 2 "),
        replaced(" 10 100 ", " 2147483648 100 "),
        replaced(" 10 100 ", " 10.5 100 "),
        replaced(" 5 1.6", " 0x5 1.6"),
        // Numbers written for people are no numbers of the payload.
        replaced(" 1.5 10 100 ", " 24,355.05 10 100 "),
        replaced(" 10 100 ", " 10 1,000 "),
        replaced(" 1 2 ", " 12abc 2 "),
        replaced(" 1.4 5 ", " 1.4 5e0 "),
        good + std::string(kRecordPayloadLimit, '0'),
        std::string("seq=1 tick 20261224 09:15:01 1 2 0.5 1.5 10 100 0 1.4 5 1.6 7\0", 63),
    };
    for (const std::string& text : cases) EXPECT_FALSE(readRecordPayload(text)) << text;
}

}  // namespace
}  // namespace tickora
