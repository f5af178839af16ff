// A recorded day played at pace 0 keeps every tick: each batch is a refresh
// of its own, however fast the client takes them, so no two trades of a
// scrip merge into one value. The client here is driven by the update
// event itself, one refresh per notification, on the test's clock.

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <variant>

#include "platform/posix/class_registry.h"
#include "quotes/topic_map.h"
#include "rtd/callback_impl.h"
#include "rtd/rtd_client.h"
#include "servers/replay_script.h"
#include "servers/replay_server.h"
#include "tests/support/console_capture.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"
#include "tests/support/worker_files.h"

namespace tickora {
namespace {

using namespace std::chrono_literals;

constexpr int kTrades = 1500;

// One scrip's trades, one batch each, with the waits of a recording between
// them: a new trade second, a rising day volume and a price that moves.
std::string manyTicksOfOneScrip(const std::string& pace, int trades = kTrades) {
    std::string script = "pace " + pace + "\n";
    for (int i = 0; i < trades; ++i) {
        const int second = 9 * 3600 + 15 * 60 + i;
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
        script += "wait 20\nbatch\ntopic A-EQ|LTT|str|" + std::string(time) + "\ntopic A-EQ|VTT|i4|" +
                  std::to_string(1000 + 7 * i) + "\ntopic A-EQ|LTP|r8|" + std::to_string(100 + i % 37) + ".5\nend\n";
    }
    return script;
}

std::string described(const QuoteBar& record) {
    return record.date.str() + " " + record.time.str() + " " + std::to_string(record.ltp) + " " +
           std::to_string(record.volumeToday) + " " + std::to_string(record.volume) + " " +
           std::to_string(record.open) + "/" + std::to_string(record.high) + "/" + std::to_string(record.low);
}

// The records that wait for the output, oldest first.
std::vector<std::string> recordsOf(Worker& worker) {
    std::vector<std::string> records;
    platform::LockGuard lock(worker.bars.barLock);
    worker.bars.takeUnwritten(0, [&](const QuoteBar& record) { records.push_back(described(record)); });
    return records;
}

class ReplayAtPaceZero : public ::testing::Test {
protected:
    void SetUp() override {
        files.set("RTDServerProgID", servers::kReplayProgId).set("BarPeriod", "0").scrips({"A-EQ;A;LTP;LTT;VTT"});
        platform::registerClass(servers::kReplayProgId, servers::CLSID_TickoraReplay,
                                servers::RtdServerBase::create<servers::ReplayServer>);
    }
    void TearDown() override {
        platform::unregisterClass(servers::kReplayProgId);
        unsetenv("TICKORA_REPLAY");
    }

    // The script played to a client that refreshes once per notification
    // and folds each refresh, until `trades` ticks are committed.
    std::vector<std::string> played(const std::string& script, std::uint64_t trades) {
        const std::string path = files.folder().file("replay.txt");
        testing::writeFile(path, script);
        setenv("TICKORA_REPLAY", path.c_str(), 1);
        auto worker = files.makeWorker();
        RTDClient& client = worker->updateLoop.rtdClient();
        EXPECT_TRUE(client.connect(worker->settings.progId));
        EXPECT_TRUE(client.startServer());
        const platform::Event update = platform::Event::openExisting(worker->updateLoop.updateEventName());
        subscribeScrips(worker->settings, [&](std::int32_t id, const std::string& name, const std::string& field) {
            client.connectTopic(id, name, field);
        });
        while (worker->activity.ticksCommitted.load() < trades) {
            if (!update.waitFor(10s)) {
                ADD_FAILURE() << "no notification after " << worker->activity.ticksCommitted.load() << " ticks";
                break;
            }
            const Refresh refresh = client.refreshData();
            if (refresh.batch) worker->updateLoop.accumulator().accumulateBatch(*refresh.batch);
        }
        return recordsOf(*worker);
    }

    // The same batches folded one refresh each, as the live run that was
    // recorded folded them.
    std::vector<std::string> foldedOneByOne(const std::string& script) {
        auto worker = files.makeWorker();
        const auto parsed = std::get<servers::ReplayScript>(servers::parseReplayScript(script));
        const std::map<std::string, TopicField> fields = {
            {"LTT", TopicField::LTT}, {"VTT", TopicField::VolumeToday}, {"LTP", TopicField::LTP}};
        for (const auto& step : parsed.steps) {
            const auto* batch = std::get_if<servers::ReplayBatch>(&step);
            if (!batch) continue;
            std::vector<BatchEntry> entries;
            for (const auto& item : batch->items) {
                const ReplayValue& value = item.value;
                entries.push_back({topicIdFor(0, fields.at(parsed.topics[item.topic].field)),
                                   value.type == ReplayValue::Type::Str ? platform::OwnedVariant::ofText(value.text)
                                   : value.type == ReplayValue::Type::I4
                                       ? platform::OwnedVariant::ofInteger(value.integer)
                                       : platform::OwnedVariant::ofDouble(value.real)});
            }
            std::sort(entries.begin(), entries.end(),
                      [](const BatchEntry& a, const BatchEntry& b) { return a.topicId < b.topicId; });
            worker->updateLoop.accumulator().accumulateBatch(ValueBatch(std::move(entries)));
        }
        return recordsOf(*worker);
    }

    testing::FixedClock clock{2026, 12, 22, 9, 15, 0};
    platform::ScopedClock useClock{clock};
    testing::ConsoleCapture console;
    testing::WorkerFiles files;
};

TEST_F(ReplayAtPaceZero, EveryTickOfAScripIsKeptAsTheRecordedBatchesGaveThem) {
    const std::string script = manyTicksOfOneScrip("0");
    const std::vector<std::string> replayed = played(script, kTrades);
    ASSERT_EQ(replayed.size(), static_cast<std::size_t>(kTrades)) << console.text();
    EXPECT_EQ(replayed, foldedOneByOne(script));
    EXPECT_EQ(console.text().find("Duplicate:"), std::string::npos);  // no refresh merged two trades
}

// A recording longer than the server reads ahead is read as it plays: every
// tick of it is kept, and what ends it, a torn last batch or a bad line far
// into it, is reported with the console line of a short script once the
// play reaches it.
TEST_F(ReplayAtPaceZero, ARecordingLongerThanTheReadAheadPlaysEveryTickToWhatEndsIt) {
    // Each trade a wait and three values, each in a second of its own
    // within the session.
    const int trades = static_cast<int>(servers::kReplayReadAhead / 4) + 2000;
    const std::string whole = manyTicksOfOneScrip("0", trades);
    const std::vector<std::string> expected = foldedOneByOne(whole);
    const int nextLine = static_cast<int>(std::count(whole.begin(), whole.end(), '\n')) + 1;
    const struct {
        const char* what;
        std::string tail;
        std::string reported;
    } cases[] = {
        {"whole", "", ""},
        {"torn", "wait 20\nbatch\ntopic A-EQ|LTT|str|15:",
         " line " + std::to_string(nextLine + 1) + ": cut short - played up to the last whole batch\n"},
        {"a bad line", "batch\ntopic A-EQ|LTP|r8|1O1.5\nend\nbatch\ntopic A-EQ|LTP|r8|102\nend\n",
         " line " + std::to_string(nextLine + 1) + ": bad r8 value\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console.clear();
        const std::vector<std::string> replayed = played(whole + c.tail, trades);
        ASSERT_EQ(replayed.size(), static_cast<std::size_t>(trades)) << console.text();
        EXPECT_EQ(replayed, expected);
        if (c.reported.empty()) continue;
        const std::string line = "Replay script " + files.folder().file("replay.txt") + c.reported;
        EXPECT_TRUE(testing::eventually([&] { return console.text().find(line) != std::string::npos; }))
            << console.text();
    }
}

// A bad line within what the server reads before it plays refuses the
// start, with the file and the line.
TEST_F(ReplayAtPaceZero, ABadLineInTheFirstPartOfAScriptRefusesTheStart) {
    const std::string script = manyTicksOfOneScrip("0", 10) + "batch\n@3|i4|1.5\nend\n";
    const std::string path = files.folder().file("replay.txt");
    testing::writeFile(path, script);
    setenv("TICKORA_REPLAY", path.c_str(), 1);
    const auto worker = files.makeWorker();  // the update event the server notifies
    platform::ComPtr<IRtdServer> server;
    ASSERT_EQ(servers::RtdServerBase::create<servers::ReplayServer>(IID_IRtdServer, server.putVoid()), S_OK);
    const auto sink = createUpdateSink(worker->updateLoop.updateEventName());
    LONG started = 1;
    EXPECT_EQ(server->ServerStart(sink.get(), &started), E_FAIL);
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(testing::eventually([&] {
        return console.text().find("Replay script " + path + " line 63: bad i4 value\n") != std::string::npos;
    })) << console.text();
}

}  // namespace
}  // namespace tickora
