// A session recorded live on the simulator and played again through the
// replay server: the same settings give the same bars, and a recording in
// tick mode rebuilds the day in one-minute bars.

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

#include "platform/dynamic_library.h"
#include "tests/support/replay_program.h"

namespace tickora::testing {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kScrips = {
    "S0;T0;Last Traded Price;Last Trade Time;Volume Traded Today;Open Interest;1;Best Buy Rate;Best Sell Rate",
    "S1;T1;Last Traded Price;Last Trade Time;Volume Traded Today",
    "S2;T2;Last Traded Price;Last Trade Time;Volume Traded Today;;1;Best Buy Rate;Best Sell Rate"};

std::string settingsText(const std::string& progId, int barPeriod, const std::string& database,
                         const std::string& extra) {
    std::string text = "[Tickora]\nCSVFolderPath=out/\nArchive=true\nRefreshPeriod=100\nAbDbPath=" + database +
                       "\nRTDServerProgID=" + progId + "\nBarPeriod=" + std::to_string(barPeriod) + "\n" + extra;
    for (std::size_t i = 0; i < kScrips.size(); ++i) text += "Scrip" + std::to_string(i + 1) + "=" + kScrips[i] + "\n";
    return text;
}

// Runs the program in the folder until `done` holds, then stops it as a
// user would.
template <typename Done>
void runUntil(const TempFolder& folder, const std::map<std::string, std::string>& environment, Done done) {
    ProgramRun run(folder.path().string(), environment);
    ASSERT_TRUE(eventually(done, 30s)) << run.output();
    run.signal(SIGINT);
    ASSERT_TRUE(run.wait(10s));
    ASSERT_EQ(run.output().find("Recording stopped"), std::string::npos) << run.output();
}

std::string theRecording(const TempFolder& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "rec")) files.push_back(entry.path());
    EXPECT_EQ(files.size(), 1u);  // one file for the day
    return files.empty() ? std::string() : readFile(files.front().string());
}

// An archive as bars: the last line written for each bar time, in order.
std::vector<std::string> lastLinePerBar(const std::string& archive) {
    std::vector<std::string> bars;
    std::map<std::string, std::size_t> at;
    for (const auto& line : linesOf(archive)) {
        const auto fields = fieldsOf(line);
        const std::string when = fields.at(1) + fields.at(2);
        const auto [slot, added] = at.emplace(when, bars.size());
        if (added) {
            bars.push_back(line);
        } else {
            bars[slot->second] = line;
        }
    }
    return bars;
}

// NTDirect calls as records, per instrument: the last call of each kind
// for each timestamp, in order (a bar is played again in every cycle that
// finds it changed, and the instruments' calls interleave as the cycles
// fall).
std::map<std::string, std::vector<std::string>> lastCallPerRecord(const std::string& log) {
    std::map<std::string, std::vector<std::string>> calls;
    std::map<std::string, std::size_t> at;
    for (const auto& line : linesOf(log)) {
        const auto fields = fieldsOf(line, ' ');
        auto& ofInstrument = calls[fields.at(1)];
        const auto [slot, added] =
            at.emplace(fields.at(0) + " " + fields.at(1) + " " + fields.at(4), ofInstrument.size());
        if (added) {
            ofInstrument.push_back(line);
        } else {
            ofInstrument[slot->second] = line;
        }
    }
    return calls;
}

// Live on the simulator with recording on; then the recording played as
// fast as the program reads it, in another folder with the same settings.
// With `ntDirect`, both runs play into the NTDirect.dll stand-in, which
// logs its calls to nt.txt.
struct RoundTrip {
    TempFolder live;
    TempFolder replayed;
    bool ntDirect = false;

    std::map<std::string, std::string> environment(const TempFolder& folder) const {
        if (!ntDirect) return {};
        return {{"NTDIRECT_LOG", folder.file("nt.txt")}};
    }
    std::string shared() const { return ntDirect ? "Client=NT\n" : ""; }

    void record(int barPeriod) {
        writeFile(live.file("Tickora.ini"),
                  settingsText("Tickora.Simulator", barPeriod, "db", shared() + "Record=rec/\n"));
        std::filesystem::create_directory(live.path() / "rec");
        auto variables = environment(live);
        variables.insert({{"TICKORA_SIMULATOR_RATE", "60"}, {"TICKORA_SIMULATOR_INTERVAL", "20"}});
        runUntil(live, variables, [&] { return enoughRecorded(); });
    }

    // Several bars of every scrip written: T0 and T2 have a quote (three
    // calls a record), T1 none.
    bool enoughRecorded() const {
        if (ntDirect) {
            const auto calls = lastCallPerRecord(readFile(live.file("nt.txt")));
            return calls.size() == 3 && calls.at("T0").size() >= 9 && calls.at("T1").size() >= 3 &&
                   calls.at("T2").size() >= 9;
        }
        for (const std::string ticker : {"T0", "T1", "T2"}) {
            if (linesOf(readFile(live.file("out/" + ticker + ".csv"))).size() < 15) return false;
        }
        return true;
    }

    void replay(int barPeriod, const std::string& database) {
        writeFile(replayed.file("Tickora.ini"), settingsText("Tickora.Replay", barPeriod, database, shared()));
        writeFile(replayed.file("replay.txt"), "pace 0\n" + theRecording(live));
        const std::string lastPrices = readFile(live.file("out/last_prices.csv"));
        auto variables = environment(replayed);
        variables.emplace("TICKORA_REPLAY", replayed.file("replay.txt"));
        runUntil(replayed, variables, [&] { return readFile(replayed.file("out/last_prices.csv")) == lastPrices; });
    }
};

TEST(RecordAndReplay, TheReplayedSessionGivesTheSameBars) {
    for (const int barPeriod : {1000, 60000}) {
        SCOPED_TRACE(barPeriod);
        RoundTrip trip;
        trip.record(barPeriod);
        trip.replay(barPeriod, "db");
        EXPECT_EQ(readFile(trip.replayed.file("out/last_prices.csv")), readFile(trip.live.file("out/last_prices.csv")));
        for (const std::string ticker : {"T0", "T1", "T2"}) {
            SCOPED_TRACE(ticker);
            const std::string database = readFile(trip.live.file("db/" + ticker + ".csv"));
            EXPECT_EQ(readFile(trip.replayed.file("db/" + ticker + ".csv")), database);
            EXPECT_EQ(lastLinePerBar(readFile(trip.replayed.file("out/" + ticker + ".csv"))),
                      lastLinePerBar(readFile(trip.live.file("out/" + ticker + ".csv"))));
        }
    }
}

// One-minute bars of one scrip worked out from the recording alone: a trade
// at each refresh that brings a price, at the trade time and day volume
// last sent; a bar's volume is what the day volume grew by since the last
// trade of the bar before (none for the first trade).
std::vector<std::string> minuteBarsFrom(const std::string& recording, const std::string& topic,
                                        const std::string& ticker, const std::string& date) {
    struct Bar {
        std::string minute;
        double open = 0, high = 0, low = 0, close = 0;
        long long volume = 0;
    };
    std::vector<Bar> bars;
    std::string time;
    long long dayVolume = -1, tradedVolume = -1;
    std::string price;
    for (const auto& line : linesOf(recording)) {
        if (line == "end" && !price.empty()) {
            const double value = std::stod(price);
            const std::string minute = time.substr(0, 2) + time.substr(3, 2);
            if (bars.empty() || bars.back().minute != minute) bars.push_back({minute, value, value, value, value, 0});
            Bar& bar = bars.back();
            bar.high = std::max(bar.high, value);
            bar.low = std::min(bar.low, value);
            bar.close = value;
            if (tradedVolume >= 0) bar.volume += dayVolume - tradedVolume;
            tradedVolume = dayVolume;
            price.clear();
            continue;
        }
        const std::string prefix = "topic " + topic + "|";
        if (!line.starts_with(prefix)) continue;
        const auto fields = fieldsOf(line.substr(prefix.size()), '|');
        if (fields[0] == "Last Trade Time") time = fields[2];
        if (fields[0] == "Volume Traded Today") dayVolume = std::stoll(fields[2]);
        if (fields[0] == "Last Traded Price") price = fields[2];
    }
    std::vector<std::string> lines;
    const auto number = [](double value) {  // as %g
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return std::string(text);
    };
    for (const Bar& bar : bars) {
        lines.push_back(ticker + "," + date + "," + bar.minute + "," + number(bar.open) + "," + number(bar.high) + "," +
                        number(bar.low) + "," + number(bar.close) + "," + std::to_string(bar.volume) +
                        ",0");  // no open interest topic
    }
    return lines;
}

TEST(RecordAndReplay, TheReplayedSessionMakesTheSameNTDirectCalls) {
    if (!platform::DynamicLibrary::load("NTDirect.dll").loaded()) {
        GTEST_SKIP() << "the NTDirect.dll stand-in is found through LD_LIBRARY_PATH (run through ctest)";
    }
    RoundTrip trip;
    trip.ntDirect = true;
    trip.record(1000);
    trip.replay(1000, "db");
    EXPECT_EQ(lastCallPerRecord(readFile(trip.replayed.file("nt.txt"))),
              lastCallPerRecord(readFile(trip.live.file("nt.txt"))));
}

TEST(RecordAndReplay, ADayRecordedInTicksIsRebuiltInMinuteBarsInAnotherDatabase) {
    RoundTrip trip;
    trip.record(0);
    trip.replay(60000, "minutes");
    const std::string recording = theRecording(trip.live);
    const std::string date = fieldsOf(linesOf(readFile(trip.live.file("out/T1.csv"))).front()).at(1);
    EXPECT_EQ(linesOf(readFile(trip.replayed.file("minutes/T1.csv"))), minuteBarsFrom(recording, "S1", "T1", date));
    EXPECT_FALSE(std::filesystem::exists(trip.replayed.file("db/T1.csv")));
}

// A recording killed in the middle of a write ends inside a batch: it
// plays up to the batch before, and says where it stopped.
TEST(RecordAndReplay, ARecordingKilledInsideABatchPlaysUpToItsLastWholeBatch) {
    TempFolder folder;
    writeFile(folder.file("Tickora.ini"), settingsText("Tickora.Replay", 1000, "db", ""));
    const auto trade = [](const std::string& time, int volume, const std::string& price) {
        return "batch\ntopic S1|Volume Traded Today|i4|" + std::to_string(volume) + "\ntopic S1|Last Trade Time|str|" +
               time + "\ntopic S1|Last Traded Price|r8|" + price + "\nend\n";
    };
    const std::string torn = trade("10:15:03", 170, "102").substr(0, 60);
    writeFile(folder.file("replay.txt"), "pace 0\n" + trade("10:15:01", 100, "100") + "wait 5\n" +
                                             trade("10:15:02", 150, "101") + "wait 5\n" + torn);
    ProgramRun run(folder.path().string(), {{"TICKORA_REPLAY", folder.file("replay.txt")}});
    ASSERT_TRUE(eventually([&] { return lastLinePerBar(readFile(folder.file("out/T1.csv"))).size() == 2; }, 30s))
        << run.output();
    EXPECT_NE(run.output().find("Replay script " + folder.file("replay.txt") +
                                " line 14: cut short - played up to the last whole batch\n"),
              std::string::npos)
        << run.output();
    EXPECT_TRUE(eventually([&] {
        return readFile(folder.file("out/last_prices.csv")).find("T1:101") != std::string::npos;
    })) << readFile(folder.file("out/last_prices.csv"));
    run.signal(SIGINT);
    ASSERT_TRUE(run.wait(10s));
}

}  // namespace
}  // namespace tickora::testing
