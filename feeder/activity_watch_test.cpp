#include "feeder/activity_watch.h"

#include <gtest/gtest.h>
#include <tuple>

#include "app/worker.h"
#include "tests/support/console_capture.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/worker_files.h"

namespace tickora {
namespace {

TEST(BellWindow, ComparesAsText) {
    Settings settings;
    settings.openTime = "09:15:00";
    settings.closeTime = "15:30:00";
    EXPECT_TRUE(inBellWindow("09:15:00", settings));
    EXPECT_TRUE(inBellWindow("15:30:00", settings));
    EXPECT_FALSE(inBellWindow("15:30:01", settings));
    EXPECT_FALSE(inBellWindow("09:14:59", settings));
    settings.openTime = "9:15:00";
    EXPECT_FALSE(inBellWindow("10:00:00", settings));  // "10..." sorts before "9:..."
    settings.openTime = "";
    EXPECT_TRUE(inBellWindow("00:00:00", settings));
    settings.closeTime = "";
    EXPECT_FALSE(inBellWindow("00:00:00", settings));
}

class ActivityWatch : public ::testing::Test {
protected:
    void build(const std::string& bellWaitTime) {
        files.set("BellWaitTime", bellWaitTime).set("OpenTime", "09:15:00").set("CloseTime", "15:30:00");
        worker = files.makeWorker();
        console.clear();
    }
    void idleCycles(int count) {
        const auto ring = [this](const std::string& sound) {
            ++rings;
            rungSound = sound;
        };
        for (int i = 0; i < count; ++i) watchActivity(worker->settings, worker->activity, ring);
    }
    testing::FixedClock clock{2024, 3, 7, 10, 0, 0};
    platform::ScopedClock scopedClock{clock};
    testing::ConsoleCapture console;
    testing::WorkerFiles files;
    std::unique_ptr<Worker> worker;
    int rings = 0;
    std::string rungSound;
};

TEST_F(ActivityWatch, RingsOncePerSilenceInsideTheWindow) {
    build("3");
    worker->activity.rtdActiveShown.store(true);  // a price was committed
    idleCycles(2);
    EXPECT_EQ(console.text(), "");
    idleCycles(1);
    EXPECT_EQ(console.text(), "RTD Inactive : 10:00:00\r");
    EXPECT_EQ(rings, 1);
    EXPECT_EQ(rungSound, files.folder().withSeparator() + "NotifyBell.wav");  // beside the settings file
    EXPECT_FALSE(worker->activity.rtdActiveShown.load());
    idleCycles(3);
    EXPECT_EQ(console.text(), "RTD Inactive : 10:00:00\rRTD Inactive : 10:00:00\r");
    EXPECT_EQ(rings, 1);
}

TEST_F(ActivityWatch, NoBellOutsideTheWindowOrBeforeTheFirstPrice) {
    build("1");
    idleCycles(2);
    EXPECT_EQ(rings, 0);  // no price yet
    clock.setTime(15, 30, 1);
    worker->activity.rtdActiveShown.store(true);
    idleCycles(1);
    EXPECT_EQ(rings, 0);
    EXPECT_FALSE(worker->activity.rtdActiveShown.load());
}

TEST_F(ActivityWatch, TheMarketHoursAreTheExchangesWhileTheLineShowsThePCsTime) {
    files.set("ExchangeTimeZone", "+05:30");  // 10:00 on the PC's UTC clock is 15:30 there
    build("1");
    for (const auto& [hour, minute, bell] : {std::tuple{10, 0, 1}, std::tuple{10, 1, 0}, std::tuple{4, 0, 1}}) {
        clock.setTime(hour, minute, 0);
        rings = 0;
        worker->activity.rtdActiveShown.store(true);
        idleCycles(1);
        EXPECT_EQ(rings, bell) << hour << ":" << minute;
    }
    EXPECT_EQ(console.text(), "RTD Inactive : 10:00:00\rRTD Inactive : 10:01:00\rRTD Inactive : 04:00:00\r");
}

TEST_F(ActivityWatch, OffWhenZeroOrNegative) {
    for (const char* off : {"0", "-2"}) {
        build(off);
        worker->activity.rtdActiveShown.store(true);
        idleCycles(10);
        EXPECT_EQ(console.text(), "");
        EXPECT_EQ(worker->activity.idleTicks.load(), 0);
        EXPECT_EQ(rings, 0);
    }
}

}  // namespace
}  // namespace tickora
