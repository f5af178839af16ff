// The data path from any sequence of refreshes: batches of values of any
// type for the topics of three scrips, folded into the bar tables and
// written out by feeder cycles into a fresh output folder, in any bar
// period. Checked after the last cycle:
//   - every bar a trade started reaches its archive, in the order the bars
//     were started, and no bar comes back after a later one;
//   - no bar volume is negative while the day volumes only grow, whichever
//     topics are absent from a batch;
//   - every line has its fixed fields: a bar line 9 (11 with a quote), a
//     depth line 9;
//   - nothing is written outside the output folder, whatever the tickers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/worker.h"
#include "base/console.h"
#include "base/failure.h"
#include "feeder/feeder_thread.h"
#include "platform/automation.h"
#include "quotes/accumulation.h"
#include "quotes/topic_map.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/instant_broker.h"
#include "tests/support/worker_feeder.h"

namespace {

using namespace tickora;
namespace fs = std::filesystem;

constexpr int kScrips = 3;

[[noreturn]] void fail() { __builtin_trap(); }

std::string readAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, separator)) pieces.push_back(piece);
    if (!text.empty() && text.back() == separator) pieces.emplace_back();
    return pieces;
}

// A ticker from the input: letters, and the characters that would lead a
// file name astray.
std::string tickerFrom(fuzz::Input& input, int scrip) {
    static constexpr char kAlphabet[] = "AB/\\.:*?<>|\" ";
    std::string ticker = "T" + std::to_string(scrip);
    const int extra = input.take<std::uint8_t>() % 4;
    for (int i = 0; i < extra; ++i) ticker += kAlphabet[input.take<std::uint8_t>() % (sizeof kAlphabet - 1)];
    return ticker;
}

std::string clockTime(int second) {
    second = ((second % 86400) + 86400) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
    return text;
}

// What one scrip's topics have sent: the day volume only grows.
struct ServedScrip {
    int second = 10 * 3600 + 15 * 60;
    std::int64_t dayVolume = 1000;
};

platform::OwnedVariant valueFor(fuzz::Input& input, TopicField field, ServedScrip& served) {
    const std::uint8_t choice = input.take<std::uint8_t>();
    // Now and then a value of another kind than the topic's own; the day
    // volume keeps to numbers, so that only its absence is tried.
    switch (field == TopicField::VolumeToday ? 3 : choice % 16) {
        case 0: return platform::OwnedVariant();
        case 1: return platform::OwnedVariant::ofText(std::string(1 + choice % 3, static_cast<char>(choice)));
        case 2: return platform::OwnedVariant::ofDouble(std::nan(""));
        default: break;
    }
    switch (field) {
        case TopicField::LTT:
            served.second += static_cast<std::int8_t>(input.take<std::uint8_t>()) / 8;
            return platform::OwnedVariant::ofText(clockTime(served.second));
        case TopicField::VolumeToday:
            served.dayVolume += input.take<std::uint8_t>();
            if (choice % 2) return platform::OwnedVariant::ofDouble(static_cast<double>(served.dayVolume));
            return platform::OwnedVariant::ofInteger(static_cast<LONG>(served.dayVolume));
        case TopicField::LTP:
            return platform::OwnedVariant::ofDouble(100 +
                                                    static_cast<std::int16_t>(input.take<std::uint16_t>()) / 20.0);
        default: return platform::OwnedVariant::ofInteger(input.take<std::int16_t>());
    }
}

// One batch: at most one value per topic, in ascending topic id order.
ValueBatch batchFrom(fuzz::Input& input, int values, std::vector<ServedScrip>& served) {
    std::vector<BatchEntry> entries;
    for (int i = 0; i < values; ++i) {
        const int scrip = input.take<std::uint8_t>() % kScrips;
        const auto field = static_cast<TopicField>(input.take<std::uint8_t>() % kFieldsPerScrip);
        const std::int32_t id = topicIdFor(scrip, field);
        platform::OwnedVariant value = valueFor(input, field, served[scrip]);
        const bool taken =
            std::any_of(entries.begin(), entries.end(), [&](const BatchEntry& e) { return e.topicId == id; });
        if (!taken) entries.push_back({id, std::move(value)});
    }
    std::sort(entries.begin(), entries.end(),
              [](const BatchEntry& a, const BatchEntry& b) { return a.topicId < b.topicId; });
    return ValueBatch(std::move(entries));
}

// Bar labels with repeats in a row dropped.
void appendLabel(std::vector<std::string>& labels, std::string_view label) {
    if (labels.empty() || labels.back() != label) labels.emplace_back(label);
}

void checkArchive(const ScripInfo& scrip, const std::vector<std::string>& started) {
    std::vector<std::string> written;
    for (const std::string& line : split(readAll(scrip.archivePath), '\n')) {
        if (line.empty()) continue;
        const auto fields = split(line, ',');
        if (fields[0] == scrip.ticker + "e") {
            if (fields.size() != 9 || !fields[3].empty()) fail();
            continue;
        }
        if (fields[0] != scrip.ticker || (fields.size() != 9 && fields.size() != 11)) fail();
        if (std::stoll(fields[7]) < 0) fail();
        appendLabel(written, fields[2]);
    }
    if (written != started) fail();
}

// Every file of the run lies in the output folder, but the settings.
void checkNothingOutside(const fs::path& run, const fs::path& output) {
    for (const auto& entry : fs::recursive_directory_iterator(run)) {
        const fs::path path = entry.path();
        if (path == output || path == run / "Tickora.ini") continue;
        if (path.parent_path() != output) fail();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ConsoleRedirect quiet([](std::string_view) {});
    static testing::FixedClock clock(2026, 12, 22, 10, 15, 0);
    static platform::ScopedClock useClock(clock);
    static const fs::path run = fs::temp_directory_path() / ("tickora-data-path-" + std::to_string(::getpid()));
    static const struct RemovedAtExit {
        ~RemovedAtExit() {
            std::error_code ignored;
            fs::remove_all(run, ignored);
        }
    } removedAtExit;
    static const bool registered = (testing::registerInstantBroker(), true);
    (void)registered;

    fuzz::Input input(data, size);
    static constexpr int kPeriods[] = {0, 1000, 60000};
    const int barPeriod = kPeriods[input.take<std::uint8_t>() % 3];
    std::error_code ignored;
    fs::remove_all(run, ignored);
    fs::create_directories(run);
    const fs::path output = run / "out";
    {
        std::ofstream settings(run / "Tickora.ini");
        settings << "[Tickora]\nRefreshPeriod=100\nArchive=true\nBarPeriod=" << barPeriod
                 << "\nCSVFolderPath=" << output.string() << "/\n";
        for (int s = 0; s < kScrips; ++s) {
            settings << "Scrip" << s + 1 << "=S" << s << ";" << tickerFrom(input, s)
                     << ";LTP;LTT;VTT;OI;1;BID;ASK;BQ;AQ\n";
        }
    }
    std::unique_ptr<Worker> worker;
    try {
        worker = std::make_unique<Worker>(SettingsFile((run / "Tickora.ini").string()));
    } catch (const Failure&) {
        checkNothingOutside(run, output);
        return 0;  // tickers the settings refuse
    }
    Feeder feeder = testing::feederOf(*worker);
    feeder.start();
    std::vector<ServedScrip> served(kScrips);
    std::vector<std::vector<std::string>> started(kScrips);
    int centiseconds = 0;
    while (input.left() > 0) {
        const std::uint8_t step = input.take<std::uint8_t>();
        if (step % 8 == 0) {
            feeder.runCycle();
            continue;
        }
        worker->updateLoop.accumulator().accumulateBatch(batchFrom(input, step % 8, served));
        {
            platform::LockGuard lock(worker->bars.barLock);
            for (int s = 0; s < kScrips; ++s) {
                if (!worker->bars.currentBars[s].time.empty())
                    appendLabel(started[s], worker->bars.currentBars[s].time);
            }
        }
        centiseconds = (centiseconds + 1) % 100;
        clock.setTime(10, 15, 0, centiseconds * 10);
    }
    feeder.runCycle();  // everything pending goes out
    feeder.stop();
    for (int s = 0; s < kScrips; ++s) checkArchive(worker->settings.scrips[s], started[s]);
    for (const std::string& line : split(readAll(output / "abquotes.csv"), '\n')) {
        const auto fields = split(line, ',');
        if (!line.empty() && fields.size() != 9 && fields.size() != 11) fail();
    }
    checkNothingOutside(run, output);
    return 0;
}
