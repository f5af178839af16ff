#include "platform/sync.h"

#include <gtest/gtest.h>
#include <thread>

namespace tickora::platform {
namespace {

using std::chrono::milliseconds;
using Reset = Event::Reset;

TEST(Event, AutoResetSignalWakesExactlyOneWait) {
    const auto event = Event::create(Reset::Automatic, false);
    event.set();
    event.set();  // a second set while pending adds nothing
    EXPECT_TRUE(event.waitFor(milliseconds(0)));
    EXPECT_FALSE(event.waitFor(milliseconds(0)));
}

TEST(Event, ManualResetStaysSignalledUntilReset) {
    const auto event = Event::create(Reset::Manual, false);
    event.set();
    EXPECT_TRUE(event.waitFor(milliseconds(0)));
    EXPECT_TRUE(event.waitFor(milliseconds(0)));
    event.reset();
    EXPECT_FALSE(event.waitFor(milliseconds(0)));
}

TEST(Event, SetFromAnotherThreadWakesAWaiter) {
    const auto event = Event::create(Reset::Automatic, false);
    std::thread setter([&] { event.set(); });
    event.wait();
    setter.join();
    EXPECT_FALSE(event.isSet());
}

TEST(Event, OpenByNameFindsOnlyALiveEvent) {
    EXPECT_FALSE(Event::openExisting("tickora-test-none"));
    auto created = Event::create(Reset::Automatic, false, "tickora-test-named");
    const auto opened = Event::openExisting("tickora-test-named");
    ASSERT_TRUE(opened);
    opened.set();
    EXPECT_TRUE(created.waitFor(milliseconds(0)));
    created.close();
    const auto stillOpen = Event::openExisting("tickora-test-named");
    EXPECT_TRUE(stillOpen);  // the opened handle keeps it alive
}

TEST(Event, ClosedNameCannotBeOpened) {
    { auto created = Event::create(Reset::Automatic, false, "tickora-test-gone"); }
    EXPECT_FALSE(Event::openExisting("tickora-test-gone"));
}

TEST(Timer, IsSignalledAtOnceWhenStarted) {
    const auto timer = Timer::create();
    timer.start(std::chrono::hours(1));
    EXPECT_TRUE(timer.waitFor(milliseconds(0)));
    EXPECT_FALSE(timer.waitFor(milliseconds(0)));
    timer.cancel();
}

TEST(Timer, NeverQueuesTwoTicks) {
    const auto timer = Timer::create();
    timer.expire();
    timer.expire();
    timer.expire();
    EXPECT_TRUE(timer.waitFor(milliseconds(0)));
    EXPECT_FALSE(timer.waitFor(milliseconds(0)));
}

TEST(Timer, TicksEveryPeriod) {
    const auto timer = Timer::create();
    timer.start(milliseconds(5));
    for (int tick = 0; tick < 3; ++tick) EXPECT_TRUE(timer.waitFor(milliseconds(5000)));
    timer.cancel();
}

TEST(WaitForEither, ReportsTheLowerIndexAndConsumesOnlyThat) {
    const auto stop = Event::create(Reset::Manual, false);
    const auto timer = Timer::create();
    stop.set();
    timer.expire();
    EXPECT_EQ(waitForEither(stop, timer), 0);
    stop.reset();
    EXPECT_EQ(waitForEither(stop, timer, milliseconds(0)), 1);
    EXPECT_EQ(waitForEither(stop, timer, milliseconds(0)), kWaitTimeout);
}

TEST(WaitForEither, WakesForTheSecondHandleSetLater) {
    const auto first = Event::create(Reset::Automatic, false);
    const auto second = Event::create(Reset::Automatic, false);
    std::thread setter([&] { second.set(); });
    EXPECT_EQ(waitForEither(first, second), 1);
    setter.join();
}

}  // namespace
}  // namespace tickora::platform
