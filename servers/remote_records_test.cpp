/*
 * Feeds RemoteRecords by hand, with neither broker nor server, and checks when a ticker's records
 * are served. A record comes under its ticker; the scrip it belongs to and the names of its fields
 * come from that ticker's `last`. So the tests turn on the order of recordCame and lastCame: a
 * record after the `last` is served at once through the out parameter, and an earlier one waits
 * until lastCame returns it. Some tickers' records are not read at all, and the waiting ones have
 * a common limit.
 */
#include "servers/remote_records.h"

#include <gtest/gtest.h>

#include "tests/support/labelled_record.h"

namespace tickora::servers {
namespace {

// The kinds stand beside the fields in the same order, one each: LTP is Close, LTT is Time, VTT is
// DayVolume. Leaving them out is how the tests play an older publisher.
LastValues lastOf(const std::string& scrip, bool withKinds = true) {
    LastValues last;
    last.scrip = scrip;
    last.fields = {{"LTP", "1"}, {"LTT", "09:15:00.00"}, {"VTT", "10"}};
    if (withKinds) last.kinds = {LastField::Close, LastField::Time, LastField::DayVolume};
    return last;
}

DeskRecord recordOf(double price, std::int64_t volume, const char* time = "09:15:01.25") {
    DeskRecord record;
    record.period = BarPeriod::Tick;
    record.bar.ltp = price;
    record.bar.volumeToday = volume;
    testing::labelAt(record.bar, "20261224", time, BarPeriod::Tick);
    return record;
}

RemoteTable::Fields fieldsOf(const std::string& price, const std::string& time, const std::string& volume) {
    return {{"LTP", price}, {"LTT", time}, {"VTT", volume}};
}

TEST(RemoteRecords, ARecordIsItsScripsValuesUnderTheNamesItsLastGave) {
    RemoteRecords records;
    EXPECT_TRUE(records.lastCame("NIFTY", lastOf("NIFTY-FUT")).empty());
    RemoteRecords::Values values;
    ASSERT_EQ(records.recordCame("NIFTY", recordOf(24355.05, 1250350), values), RemoteRecords::Taken::Served);
    EXPECT_EQ(values.scrip, "NIFTY-FUT");
    EXPECT_EQ(values.fields, fieldsOf("24355.05", "09:15:01.25", "1250350"));
    // Another ticker's records wait for their own `last`.
    EXPECT_EQ(records.recordCame("GOLD", recordOf(1, 1), values), RemoteRecords::Taken::Waiting);
}

TEST(RemoteRecords, RecordsBeforeTheirScripsFirstLastWaitAndComeWithItInOrder) {
    RemoteRecords records;
    RemoteRecords::Values values;
    EXPECT_EQ(records.recordCame("A", recordOf(1.5, 10), values), RemoteRecords::Taken::Waiting);
    EXPECT_EQ(records.recordCame("A", recordOf(2.5, 20, "09:15:02.50"), values), RemoteRecords::Taken::Waiting);
    const auto served = records.lastCame("A", lastOf("A-EQ"));
    ASSERT_EQ(served.size(), 2u);
    EXPECT_EQ(served[0].fields, fieldsOf("1.5", "09:15:01.25", "10"));
    EXPECT_EQ(served[1].fields, fieldsOf("2.5", "09:15:02.50", "20"));
    EXPECT_EQ(served[1].scrip, "A-EQ");
    EXPECT_TRUE(records.lastCame("A", lastOf("A-EQ")).empty());  // served once
}

// The tickers whose `last` messages carry every trade themselves, or whose
// records cannot be told apart, are read from their `last` alone.
TEST(RemoteRecords, ATickerWithoutKindsOrOfTwoScripsIsReadFromItsLastAlone) {
    struct Case {
        const char* name;
        std::vector<LastValues> lasts;
    };
    const Case cases[] = {
        {"an older publisher", {lastOf("A-EQ", false)}},
        {"two scrips of one ticker", {lastOf("A-EQ"), lastOf("A-BE")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteRecords records;
        RemoteRecords::Values values;
        // A single `last` with kinds would make the record below Served, so in the second case it
        // is the other scrip that turns the ticker to Unread.
        for (const auto& last : c.lasts) records.lastCame("A", last);
        EXPECT_EQ(records.recordCame("A", recordOf(2, 2), values), RemoteRecords::Taken::Unread);
    }
}

TEST(RemoteRecords, WaitingRecordsAreBounded) {
    RemoteRecords records;
    RemoteRecords::Values values;
    // The records are spread over T0 to T99, so the refusal below shows that the limit counts all
    // tickers together. T1's expected share is exact only while the limit divided by 100 leaves at
    // most 1: with 250, T1 would hold 3 records, not 2.
    for (std::size_t i = 0; i < RemoteRecords::kWaitingLimit; ++i) {
        ASSERT_EQ(records.recordCame("T" + std::to_string(i % 100), recordOf(1, 1), values),
                  RemoteRecords::Taken::Waiting);
    }
    EXPECT_EQ(records.recordCame("T1", recordOf(1, 1), values), RemoteRecords::Taken::Refused);
    // A `last` frees its ticker's: the room is there again.
    EXPECT_EQ(records.lastCame("T1", lastOf("T1-EQ")).size(), RemoteRecords::kWaitingLimit / 100);
    // This has to be a ticker still without its `last`: a record of T1 would now be Served and
    // need no room.
    EXPECT_EQ(records.recordCame("T2", recordOf(1, 1), values), RemoteRecords::Taken::Waiting);
    // An older publisher's `last` serves its ticker's waiting records from
    // none: its own messages carry them.
    EXPECT_TRUE(records.lastCame("T3", lastOf("T3-EQ", false)).empty());
    EXPECT_EQ(records.recordCame("T4", recordOf(1, 1), values), RemoteRecords::Taken::Waiting);
}

}  // namespace
}  // namespace tickora::servers
