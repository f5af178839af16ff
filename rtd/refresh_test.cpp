#include "rtd/refresh.h"

#include <gtest/gtest.h>

#include "quotes/value_conversion.h"
#include "tests/support/console_capture.h"
#include "tests/support/scripted_rtd_server.h"
#include "tests/support/temp_folder.h"

namespace tickora {
namespace {

using testing::i4;
using testing::null;
using testing::r8;
using testing::refreshArray;
using testing::str;

class Refresh : public ::testing::Test {
protected:
    std::unique_ptr<ValueBatch> refresh(SAFEARRAY* array, HRESULT hr = S_OK, LONG count = 0) {
        server->queueRefresh(array, hr, count);
        tickora::Refresh result = refreshData(*server.get(), connected, layout, notices, order);
        failed = result.failed;
        return std::move(result.batch);
    }
    static std::string describe(const ValueBatch& batch) {
        std::string text;
        for (const auto& entry : batch) text += std::to_string(entry.topicId) + "=" + toText(entry.value.get()) + " ";
        return text;
    }
    platform::ComPtr<testing::ScriptedRtdServer> server = testing::ScriptedRtdServer::make();
    testing::ConsoleCapture console;
    // The ids the cases below use, as a client would have connected them.
    ConnectedTopics connected = {-5, 1, 2, 3, 4, 5, 6, 8, 9, 12, 15, 20, 70000};
    ServerLayout layout;
    RefreshNotices notices;
    BatchOrder order;
    bool failed = false;
};

TEST_F(Refresh, ComesOutInAscendingIdOrderWhateverTheColumnOrder) {
    std::vector<std::pair<LONG, platform::OwnedVariant>> columns;
    columns.emplace_back(15, r8(101.5));
    columns.emplace_back(3, i4(7));
    columns.emplace_back(9, str("10:15:23"));
    const auto batch = refresh(refreshArray(std::move(columns)), S_OK, 5);
    ASSERT_TRUE(batch);
    EXPECT_EQ(describe(*batch), "3=7 9=10:15:23 15=101.5 ");
    EXPECT_EQ(console.text(), "");
}

TEST_F(Refresh, DuplicatesKeepTheLastValueAndReportWhenTheyDiffer) {
    connected = {1};
    struct Case {
        std::vector<std::pair<LONG, platform::OwnedVariant>> columns;
        const char* batch;
        const char* report;
    };
    std::vector<Case> cases;
    auto add = [&](const char* batch, const char* report, auto... values) {
        Case c{{}, batch, report};
        (c.columns.emplace_back(1, std::move(values)), ...);
        cases.push_back(std::move(c));
    };
    add("1=11 ", "Duplicate:10-11\n", i4(10), i4(11));
    add("1=5 ", "", i4(5), i4(5));
    add("1=5 ", "Duplicate:5-5\n", i4(5), r8(5.0));
    add("1= ", "", null(), null());
    add("1=b ", "Duplicate:a-b\n", str("a"), str("b"));
    add("1=A ", "Duplicate:a-A\n", str("a"), str("A"));
    add("1=3 ", "Duplicate:1-2\nDuplicate:2-3\n", i4(1), i4(2), i4(3));
    for (Case& c : cases) {
        console.clear();
        const auto batch = refresh(refreshArray(std::move(c.columns)));
        ASSERT_TRUE(batch);
        EXPECT_EQ(describe(*batch), c.batch);
        EXPECT_EQ(console.text(), c.report);
    }
}

TEST_F(Refresh, DuplicatesAreReportedInTheOrderTheServerSentThem) {
    std::vector<std::pair<LONG, platform::OwnedVariant>> columns;
    columns.emplace_back(9, i4(1));
    columns.emplace_back(2, i4(1));
    columns.emplace_back(9, i4(2));
    columns.emplace_back(2, i4(3));
    const auto batch = refresh(refreshArray(std::move(columns)));
    ASSERT_TRUE(batch);
    EXPECT_EQ(describe(*batch), "2=3 9=2 ");
    EXPECT_EQ(console.text(), "Duplicate:1-2\nDuplicate:1-3\n");
}

TEST_F(Refresh, IdsFarApartAreOrderedAndMergedAllTheSame) {
    std::vector<std::pair<LONG, platform::OwnedVariant>> columns;
    columns.emplace_back(-5, i4(1));
    columns.emplace_back(70000, i4(2));
    columns.emplace_back(-5, i4(3));
    const auto batch = refresh(refreshArray(std::move(columns)));
    ASSERT_TRUE(batch);
    EXPECT_EQ(describe(*batch), "-5=3 70000=2 ");
    EXPECT_EQ(console.text(), "Duplicate:1-3\n");
}

TEST_F(Refresh, TopicIdsAreConvertedLikeValues) {
    std::vector<std::pair<platform::OwnedVariant, platform::OwnedVariant>> columns;
    columns.emplace_back(str("12"), i4(1));
    columns.emplace_back(r8(4.9), i4(2));
    columns.emplace_back(i4(20), i4(3));
    const auto batch = refresh(refreshArray(std::move(columns)));
    ASSERT_TRUE(batch);
    EXPECT_EQ(describe(*batch), "4=2 12=1 20=3 ");
}

TEST_F(Refresh, NothingToHandOn) {
    // Servers answer "nothing changed" with no array or an empty one: no report.
    SAFEARRAYBOUND noTopics[] = {{0, 0}, {2, 0}};
    for (SAFEARRAY* empty : {refreshArray(std::vector<std::pair<LONG, platform::OwnedVariant>>{}),
                             static_cast<SAFEARRAY*>(nullptr), SafeArrayCreate(VT_VARIANT, 2, noTopics)}) {
        EXPECT_FALSE(refresh(empty));
        EXPECT_FALSE(failed);
    }
    EXPECT_EQ(console.text(), "");
    EXPECT_FALSE(refresh(nullptr, E_FAIL));
    EXPECT_TRUE(failed);
    EXPECT_EQ(console.text(), "RefreshData COM failure. - hr - -2147467259\n");
}

TEST_F(Refresh, MalformedArraysAreReportedAndYieldNothing) {
    SAFEARRAYBOUND oneDimension[] = {{4, 0}};
    SAFEARRAYBOUND twoDimensions[] = {{2, 0}, {1, 0}};
    SAFEARRAYBOUND neitherSideTwo[] = {{3, 0}, {4, 0}};
    SAFEARRAYBOUND threeDimensions[] = {{2, 0}, {2, 0}, {2, 0}};
    const struct {
        SAFEARRAY* array;
        const char* report;
    } cases[] = {
        {SafeArrayCreate(VT_I4, 2, twoDimensions), "RefreshData COM failure. - hr - -2147024809\n"},
        {SafeArrayCreate(VT_VARIANT, 1, oneDimension), "RefreshData COM failure. - hr - -2147352565\n"},
        {SafeArrayCreate(VT_VARIANT, 2, neitherSideTwo), "RefreshData COM failure. - hr - -2147024809\n"},
        // Found by fuzzing: a third dimension made the element reads overrun.
        {SafeArrayCreate(VT_VARIANT, 3, threeDimensions), "RefreshData COM failure. - hr - -2147024809\n"},
    };
    for (const auto& c : cases) {
        console.clear();
        EXPECT_FALSE(refresh(c.array));
        EXPECT_TRUE(failed);
        EXPECT_EQ(console.text(), c.report);
    }
}

TEST_F(Refresh, ArraysWithOtherLowerBoundsAreReadInFull) {
    std::vector<std::pair<platform::OwnedVariant, platform::OwnedVariant>> columns;
    columns.emplace_back(i4(5), i4(50));
    columns.emplace_back(i4(6), i4(60));
    const auto batch = refresh(testing::refreshArray(std::move(columns), 1, 1));
    ASSERT_TRUE(batch);
    EXPECT_EQ(describe(*batch), "5=50 6=60 ");
    EXPECT_EQ(console.text(), "");
}

TEST_F(Refresh, TopicsAlongTheFirstDimensionAreReadTransposed) {
    std::vector<std::pair<LONG, platform::OwnedVariant>> columns;
    columns.emplace_back(15, r8(22150.5));
    columns.emplace_back(8, i4(5000));
    columns.emplace_back(9, str("10:15:23"));
    const auto batch = refresh(testing::transposedRefreshArray(std::move(columns)));
    ASSERT_TRUE(batch);
    EXPECT_EQ(describe(*batch), "8=5000 9=10:15:23 15=22150.5 ");
    // Two topics of this server give 2 x 2: read as its other arrays, even
    // when each value is the other topic's id.
    std::vector<std::pair<LONG, platform::OwnedVariant>> square;
    square.emplace_back(3, i4(4));
    square.emplace_back(4, i4(3));
    const auto squareBatch = refresh(testing::transposedRefreshArray(std::move(square)));
    ASSERT_TRUE(squareBatch);
    EXPECT_EQ(describe(*squareBatch), "3=4 4=3 ");
    EXPECT_EQ(console.text(), "");
}

// The cells (0, 0) 3, (1, 0) 4, (0, 1) 5, (1, 1) 101.5 read as 3=4 5=101.5
// with the topics along the second dimension and as 3=5 4=101.5 along the
// first; by the id rule they read both ways, as a quantity that equals a
// connected id makes them.
TEST_F(Refresh, ASquareArrayIsReadInTheLayoutTheServersOtherArraysShowed) {
    const testing::TempFolder folder;
    const testing::WorkingFolder working(folder.path());
    connected = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    using Columns = std::vector<std::pair<LONG, platform::OwnedVariant>>;
    const auto topics = [](int count) {
        Columns columns;
        for (LONG id = 1; id <= count; ++id) columns.emplace_back(id, r8(100 + id));
        return columns;
    };
    const auto wide = [&](int count) { return refreshArray(topics(count)); };
    const auto tall = [&](int count) { return testing::transposedRefreshArray(topics(count)); };
    const auto squareReadByItsIds = [] {
        Columns columns;
        columns.emplace_back(8, str("10:15:23"));
        columns.emplace_back(9, r8(101.5));
        return testing::transposedRefreshArray(std::move(columns));
    };
    SAFEARRAYBOUND neitherSideTwo[] = {{3, 0}, {4, 0}};
    SAFEARRAYBOUND noTopics[] = {{2, 0}, {0, 0}};
    const std::string alongSecond = "3=4 5=101.5 ";
    const std::string alongFirst = "3=5 4=101.5 ";
    const std::string dropped = "";
    const struct {
        const char* before;
        std::vector<SAFEARRAY*> arrays;
        std::string batch;
    } cases[] = {
        {"nothing", {}, dropped},
        {"2 x 5", {wide(5)}, alongSecond},
        {"5 x 2", {tall(5)}, alongFirst},
        {"2 x 1", {wide(1)}, alongSecond},
        {"1 x 2", {tall(1)}, alongFirst},
        {"5 x 2, then 2 x 3", {tall(5), wide(3)}, alongSecond},
        {"2 x 3, then 3 x 2", {wide(3), tall(3)}, alongFirst},
        {"2 x 5, then a 2 x 2 that its ids read the other way", {wide(5), squareReadByItsIds()}, alongSecond},
        {"a 2 x 2 read by its ids", {squareReadByItsIds()}, dropped},
        {"a malformed array", {SafeArrayCreate(VT_VARIANT, 2, neitherSideTwo)}, dropped},
        {"an empty array", {SafeArrayCreate(VT_VARIANT, 2, noTopics)}, dropped},
    };
    for (const auto& c : cases) {
        layout = {};  // each case another server's
        notices = {};
        for (SAFEARRAY* array : c.arrays) refresh(array);
        console.clear();
        SAFEARRAYBOUND square[] = {{2, 0}, {2, 0}};
        SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, square);
        const auto put = [&](LONG first, LONG second, platform::OwnedVariant value) {
            LONG at[] = {first, second};
            SafeArrayPutElement(array, at, &value.get());
        };
        put(0, 0, i4(3));
        put(1, 0, i4(4));
        put(0, 1, i4(5));
        put(1, 1, r8(101.5));
        const auto batch = refresh(array);
        EXPECT_EQ(batch ? describe(*batch) : "", c.batch) << "after " << c.before;
        EXPECT_EQ(console.text(),
                  c.batch.empty()
                      ? "RefreshData layout unclear - topic ids both ways in a 2 x 2 array, values dropped - 1 so far\n"
                      : "")
            << "after " << c.before;
    }
}

// A live feed's refresh: scrips far apart, each scrip's fields in the
// server's order, a topic twice; read the same in either layout.
TEST_F(Refresh, ScripsFarApartInEitherLayoutComeOutInIdOrderWithTheLastOfEachTopic) {
    connected = {8, 9, 15, 79992, 79993, 79999};
    const auto columns = [] {
        std::vector<std::pair<LONG, platform::OwnedVariant>> feed;
        feed.emplace_back(79993, str("10:15:23"));
        feed.emplace_back(79999, r8(1500.25));
        feed.emplace_back(9, str("10:15:24"));
        feed.emplace_back(8, i4(1200));
        feed.emplace_back(15, r8(101.5));
        feed.emplace_back(79992, i4(7));
        feed.emplace_back(15, r8(101.75));
        return feed;
    };
    for (SAFEARRAY* array : {refreshArray(columns()), testing::transposedRefreshArray(columns())}) {
        console.clear();
        const auto batch = refresh(array);
        ASSERT_TRUE(batch);
        EXPECT_EQ(describe(*batch), "8=1200 9=10:15:24 15=101.75 79992=7 79993=10:15:23 79999=1500.25 ");
        EXPECT_EQ(console.text(), "Duplicate:101.5-101.75\n");
    }
}

// Two topics of a server that lays its array out N x 2 make a 2 x 2 array:
// the layout is told by the id cells, which a real server fills with the
// connected ids and its values seldom do.
TEST_F(Refresh, ASquareArrayIsReadInTheLayoutWhoseIdCellsHoldConnectedIds) {
    connected = {7, 9, 10, 15};
    using Columns = std::vector<std::pair<platform::OwnedVariant, platform::OwnedVariant>>;
    struct Case {
        const char* what;
        SAFEARRAY* array;
        const char* batch;
    };
    const auto columns = [](auto makeFirst, auto makeSecond) {
        Columns both;
        both.push_back(makeFirst());
        both.push_back(makeSecond());
        return both;
    };
    const auto nifty = [] { return std::pair(i4(7), r8(22150.5)); };
    const auto infy = [] { return std::pair(i4(15), r8(1500.25)); };
    const auto tradeTime = [] { return std::pair(i4(9), str("20:43:30")); };
    const auto dayVolume = [] { return std::pair(i4(10), i4(1789)); };
    const auto wholePrice = [] { return std::pair(i4(15), r8(7)); };  // the other topic's id as a value
    Case cases[] = {
        {"2 x N, prices", refreshArray(columns(nifty, infy)), "7=22150.5 15=1500.25 "},
        {"N x 2, prices", testing::transposedRefreshArray(columns(nifty, infy)), "7=22150.5 15=1500.25 "},
        {"N x 2, a trade time", testing::transposedRefreshArray(columns(tradeTime, infy)), "9=20:43:30 15=1500.25 "},
        {"N x 2, a day volume", testing::transposedRefreshArray(columns(dayVolume, infy)), "10=1789 15=1500.25 "},
        {"N x 2, a whole price", testing::transposedRefreshArray(columns(nifty, wholePrice)), "7=22150.5 15=7 "},
        {"2 x N, a whole price", refreshArray(columns(nifty, wholePrice)), "7=22150.5 15=7 "},
        {"2 x N, ids as text and doubles",
         refreshArray(columns([] { return std::pair(str("7"), r8(1)); }, [] { return std::pair(r8(15), r8(2)); })),
         "7=1 15=2 "},
        {"2 x N, other lower bounds", refreshArray(columns(tradeTime, infy), 1, 1), "9=20:43:30 15=1500.25 "},
    };
    for (const Case& c : cases) {
        const auto batch = refresh(c.array);
        ASSERT_TRUE(batch) << c.what;
        EXPECT_EQ(describe(*batch), c.batch) << c.what;
    }
    EXPECT_EQ(console.text(), "");
}

TEST_F(Refresh, ASquareArrayThatReadsEitherWayOrNeitherIsCountedAndYieldsNothing) {
    const testing::TempFolder folder;
    const testing::WorkingFolder working(folder.path());
    connected = {3, 4, 7};
    const std::string both = "RefreshData layout unclear - topic ids both ways in a 2 x 2 array, values dropped - ";
    const std::string neither =
        "RefreshData layout unclear - no topic ids either way in a 2 x 2 array, values dropped - ";
    using Columns = std::vector<std::pair<LONG, platform::OwnedVariant>>;
    const auto square = [](LONG firstId, platform::OwnedVariant firstValue, LONG secondId,
                           platform::OwnedVariant secondValue) {
        Columns columns;
        columns.emplace_back(firstId, std::move(firstValue));
        columns.emplace_back(secondId, std::move(secondValue));
        return refreshArray(std::move(columns));
    };
    // Each kind is counted on its own, and said at its first, 10th, 100th...
    const struct {
        SAFEARRAY* array;
        std::string report;
    } cases[] = {
        {square(3, i4(4), 4, i4(3)), both + "1 so far\n"},  // each value is the other topic's id
        {square(20, i4(5), 21, i4(6)), neither + "1 so far\n"},  // ids never connected
        {square(3, i4(4), 4, i4(3)), ""},
        {square(7, i4(30), 40, i4(8)), ""},
        {testing::refreshArray([] {
             std::vector<std::pair<platform::OwnedVariant, platform::OwnedVariant>> columns;
             columns.emplace_back(str("20:43:30"), r8(22150.5));
             columns.emplace_back(str("7"), i4(1789));
             return columns;
         }()),
         ""},
    };
    for (const auto& c : cases) {
        console.clear();
        EXPECT_FALSE(refresh(c.array));
        EXPECT_FALSE(failed);
        EXPECT_EQ(console.text(), c.report);
    }
    console.clear();
    for (int drop = 3; drop <= 10; ++drop) EXPECT_FALSE(refresh(square(4, i4(3), 3, i4(4))));
    EXPECT_EQ(console.text(), both + "10 so far\n");
    const std::string log = testing::readFile("errorLog.txt");
    for (const std::string& said : {both + "1 so far\n", neither + "1 so far\n", both + "10 so far\n"}) {
        EXPECT_NE(log.find(" : " + said), std::string::npos) << log;
    }
}

TEST_F(Refresh, ValuesOfTopicsNeverConnectedAreDroppedAndCounted) {
    const testing::TempFolder folder;
    const testing::WorkingFolder working(folder.path());
    connected = {7, 15};
    std::vector<std::pair<LONG, platform::OwnedVariant>> columns;
    columns.emplace_back(20, i4(1789));
    columns.emplace_back(15, r8(1500.25));
    columns.emplace_back(3, i4(1));
    columns.emplace_back(7, r8(22150.5));
    columns.emplace_back(20, i4(1790));
    const auto batch = refresh(testing::transposedRefreshArray(std::move(columns)));
    ASSERT_TRUE(batch);
    EXPECT_EQ(describe(*batch), "7=22150.5 15=1500.25 ");
    EXPECT_EQ(console.text(), "Values of unconnected topics dropped - 1 so far, last topic id 20\n");
    // Then at every tenfold count; a refresh of such values alone yields nothing.
    console.clear();
    for (LONG id = 100; id < 107; ++id) {
        std::vector<std::pair<LONG, platform::OwnedVariant>> unconnected;
        unconnected.emplace_back(id, i4(1));
        EXPECT_FALSE(refresh(refreshArray(std::move(unconnected))));
        EXPECT_FALSE(failed);
    }
    EXPECT_EQ(console.text(), "Values of unconnected topics dropped - 10 so far, last topic id 106\n");
    EXPECT_NE(testing::readFile("errorLog.txt").find(" : Values of unconnected topics dropped - 10 so far"),
              std::string::npos);
}

}  // namespace
}  // namespace tickora
