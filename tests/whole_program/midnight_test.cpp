// A session that runs past midnight, played by the replay server to the
// update loop and the feeder in this process, on a clock the test sets:
// the records after midnight, their archive lines and the recording carry
// the next date.

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <thread>

#include "app/startup.h"
#include "app/worker.h"
#include "feeder/feeder_thread.h"
#include "platform/posix/class_registry.h"
#include "rtd/rtd_client.h"
#include "rtd/session_recorder.h"
#include "servers/replay_server.h"
#include "tests/support/console_capture.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/program_run.h"
#include "tests/support/recording_broker.h"
#include "tests/support/replay_program.h"
#include "tests/support/worker_feeder.h"
#include "tests/support/worker_files.h"

namespace tickora {
namespace {

using namespace std::chrono_literals;

// The replay server under its ProgID, with its script, while it lives.
class ReplayRegistered {
public:
    explicit ReplayRegistered(const std::string& scriptPath) {
        setenv("TICKORA_REPLAY", scriptPath.c_str(), 1);
        platform::registerClass(servers::kReplayProgId, servers::CLSID_TickoraReplay,
                                servers::RtdServerBase::create<servers::ReplayServer>);
    }
    ~ReplayRegistered() {
        platform::unregisterClass(servers::kReplayProgId);
        unsetenv("TICKORA_REPLAY");
    }
};

std::string trade(const std::string& time, int volume, int price) {
    return "batch\ntopic A-EQ|VTT|i4|" + std::to_string(volume) + "\ntopic A-EQ|LTT|str|" + time +
           "\ntopic A-EQ|LTP|r8|" + std::to_string(price) + "\nend\n";
}

// The last line written for each bar, by "date,time".
std::map<std::string, std::string> lastLinePerBar(const std::string& archive) {
    std::map<std::string, std::string> bars;
    for (const auto& line : testing::linesOf(archive)) {
        const auto fields = testing::fieldsOf(line);
        bars[fields.at(1) + "," + fields.at(2)] = line;
    }
    return bars;
}

TEST(Midnight, TheRecordsAfterMidnightCarryTheNextDate) {
    testing::FixedClock clock(2026, 12, 24, 23, 59, 50);
    platform::ScopedClock useClock(clock);
    testing::TempFolder working;
    testing::WorkingFolder inside(working.path());
    testing::ConsoleCapture console;
    platform::ComPtr<testing::RecordingBroker> broker = testing::RecordingBroker::make();
    testing::RegisteredBroker registeredBroker(broker);
    testing::WorkerFiles files;
    std::filesystem::create_directory(files.folder().path() / "rec");
    files.set("RTDServerProgID", servers::kReplayProgId).set("BarPeriod", "60000").set("Archive", "true");
    files.set("Record", files.folder().withSeparator() + "rec/").scrips({"A-EQ;A;LTP;LTT;VTT"});
    const std::string script = "pace 0\n" + trade("23:59:58", 100, 10) + trade("23:59:59", 110, 11) +
                               trade("00:00:01", 120, 12) + trade("00:00:02", 130, 13);
    testing::writeFile(working.file("replay.txt"), script);
    ReplayRegistered replay(working.file("replay.txt"));

    auto worker = files.makeWorker();
    ASSERT_TRUE(worker->updateLoop.rtdClient().connect(worker->settings.progId));
    ASSERT_TRUE(worker->updateLoop.rtdClient().startServer());
    subscribeScrips(worker->settings, [&](std::int32_t id, const std::string& name, const std::string& field) {
        worker->updateLoop.recorder()->nameTopic(id, name, field);
        worker->updateLoop.rtdClient().connectTopic(id, name, field);
    });
    const auto stop = platform::Event::create(platform::Event::Reset::Manual, false);
    std::thread loop([&] { worker->updateLoop.run(stop); });
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    const std::string archive = files.outputFile("A.csv");
    const bool done = testing::eventually([&] {
        feeder.runCycle();
        return testing::readFile(archive).find(",0000,12,13,12,13,") != std::string::npos;
    });
    stop.set();
    loop.join();
    feeder.stop();
    worker.reset();
    ASSERT_TRUE(done) << console.text() << testing::readFile(archive);

    const auto bars = lastLinePerBar(testing::readFile(archive));
    EXPECT_EQ(bars, (std::map<std::string, std::string>{{"20261224,2359", "A,20261224,2359,10,11,10,11,10,0"},
                                                        {"20261225,0000", "A,20261225,0000,12,13,12,13,20,0"}}));
    const std::string before = testing::readFile(files.folder().file("rec/record-20261224.txt"));
    const std::string after = testing::readFile(files.folder().file("rec/record-20261225.txt"));
    // Each trade's time as it was given, to the hundredth.
    EXPECT_NE(before.find("|23:59:59."), std::string::npos) << before;
    EXPECT_EQ(before.find("|00:00:01."), std::string::npos) << before;
    EXPECT_NE(after.find("|00:00:01."), std::string::npos) << after;
}

}  // namespace
}  // namespace tickora
