#include "rtd/refresh.h"

#include "quotes/value_conversion.h"
#include "tests/support/console_capture.h"
#include "tests/support/scripted_rtd_server.h"

#include <gtest/gtest.h>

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
        tickora::Refresh result = refreshData(*server.get());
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
    const auto batch = refresh(refreshArray(std::move(columns)));
    ASSERT_TRUE(batch);
    EXPECT_EQ(describe(*batch), "4=2 12=1 ");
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
    // Two topics give 2 x 2: read with the topics along the second dimension.
    std::vector<std::pair<LONG, platform::OwnedVariant>> square;
    square.emplace_back(3, i4(30));
    square.emplace_back(4, i4(40));
    const auto squareBatch = refresh(refreshArray(std::move(square)));
    ASSERT_TRUE(squareBatch);
    EXPECT_EQ(describe(*squareBatch), "3=30 4=40 ");
}

}  // namespace
}  // namespace tickora
