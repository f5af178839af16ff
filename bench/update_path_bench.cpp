// The update path: one refresh of every field of N scrips turned into a
// batch and folded into the bars, per topic value, beside a floor that
// reads each value of the same array once where it lies. Batches of 80,
// 800 and 8,000 values, in ascending ids and in the simulator's order
// (scrips shuffled, each scrip's bid, ask, quantities, open interest, day
// volume, trade time and price).

#include <algorithm>
#include <benchmark/benchmark.h>
#include <numeric>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "platform/automation.h"
#include "quotes/accumulation.h"
#include "quotes/topic_map.h"
#include "rtd/refresh.h"
#include "rtd/session_recorder.h"
#include "tests/support/one_array_server.h"

namespace tickora::bench {
namespace {

constexpr int kMostScrips = 1000;

// The column order: topic ids as the server sends them.
std::vector<LONG> columnOrder(int scrips, bool simulatorOrder) {
    std::vector<LONG> ids;
    if (!simulatorOrder) {
        for (LONG id = 0; id < scrips * 8; ++id) ids.push_back(id);
        return ids;
    }
    std::vector<int> shuffled(static_cast<std::size_t>(scrips));
    std::iota(shuffled.begin(), shuffled.end(), 0);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (const int scrip : shuffled) {
        for (const int field : {3, 4, 5, 6, 0, 2, 1, 7}) ids.push_back(scrip * 8 + field);
    }
    return ids;
}

// A refresh array as a terminal sends it: every field of every scrip, the
// day volume rising with each round so that no price is dropped.
SAFEARRAY* makeRefreshArray(const std::vector<LONG>& ids, int round) {
    SAFEARRAYBOUND bounds[] = {{2, 0}, {static_cast<ULONG>(ids.size()), 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    const platform::OwnedBstr tradeTime("10:15:23");
    for (LONG column = 0; column < static_cast<LONG>(ids.size()); ++column) {
        const int field = ids[column] % 8;
        VARIANT id;
        id.vt = VT_I4;
        id.lVal = ids[column];
        VARIANT value;
        VariantInit(&value);
        switch (field) {
            case 1:
                value.vt = VT_BSTR;
                value.bstrVal = tradeTime.get();
                break;
            case 3:
            case 4:
            case 7:
                value.vt = VT_R8;
                value.dblVal = 100.25 + field + round % 7;
                break;
            default:
                value.vt = VT_I4;
                value.lVal = 1000 + round * 10 + field;
                break;
        }
        LONG idIndex[] = {0, column};
        LONG valueIndex[] = {1, column};
        SafeArrayPutElement(array, idIndex, &id);
        SafeArrayPutElement(array, valueIndex, &value);
    }
    return array;
}

// Refreshes of arrays that `makeArray` makes for each round, each folded
// into the bars (and, with `recording`, handed to the recorder, as with the
// key Record: what the update thread pays, while the recorder's writer
// works beside it); per value.
template <typename MakeArray>
void refreshEachRound(benchmark::State& state, std::size_t values, MakeArray makeArray, bool recording = false) {
    QuietConsole quiet;
    BenchFolder folder(kMostScrips, "BarPeriod=0\n");
    auto worker = folder.makeWorker();
    std::unique_ptr<SessionRecorder> recorder;
    if (recording) {
        recorder = std::make_unique<SessionRecorder>(folder.outputFolder());
        subscribeScrips(worker->settings, [&](std::int32_t id, const std::string& name, const std::string& field) {
            recorder->nameTopic(id, name, field);
        });
    }
    auto* server = new testing::OneArrayServer();
    server->reportedCount = static_cast<LONG>(values);
    server->AddRef();
    ConnectedTopics connected;
    for (std::int32_t id = 0; id < worker->updateLoop.accumulator().topicMap().size(); ++id) connected.insert(id);
    RefreshNotices notices;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        server->next = makeArray(++round);
        state.ResumeTiming();
        const auto refresh = refreshData(*server, connected, notices);
        worker->updateLoop.accumulator().accumulateBatch(*refresh.batch);
        if (recorder) recorder->record(std::move(*refresh.batch));
        benchmark::DoNotOptimize(worker->activity.ticksCommitted.load(std::memory_order_relaxed));
    }
    server->Release();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values));
}

// Arguments: scrips, and 1 for the simulator's order.
void refreshAndAccumulate(benchmark::State& state) {
    const auto ids = columnOrder(static_cast<int>(state.range(0)), state.range(1) == 1);
    refreshEachRound(state, ids.size(), [&](int round) { return makeRefreshArray(ids, round); });
    state.SetLabel(state.range(1) == 1 ? "simulator's order" : "ascending ids");
}

// The same with every refresh recorded: against refreshAndAccumulate.
void refreshRecordAndAccumulate(benchmark::State& state) {
    const auto ids = columnOrder(static_cast<int>(state.range(0)), state.range(1) == 1);
    refreshEachRound(
        state, ids.size(), [&](int round) { return makeRefreshArray(ids, round); }, true);
    state.SetLabel(state.range(1) == 1 ? "simulator's order, recorded" : "ascending ids, recorded");
}

// A refresh that merges four rounds of every topic, each round's values
// differing: three "Duplicate:" reports per topic. Per value, against
// refreshAndAccumulate/1000/1.
void refreshMergingFourRounds(benchmark::State& state) {
    const auto round = columnOrder(kMostScrips, true);
    std::vector<LONG> ids;
    for (int copy = 0; copy < 4; ++copy) ids.insert(ids.end(), round.begin(), round.end());
    refreshEachRound(state, ids.size(), [&](int number) {
        SAFEARRAY* array = makeRefreshArray(ids, number);
        // Each copy of a topic a value of its own.
        for (LONG column = 0; column < static_cast<LONG>(ids.size()); ++column) {
            LONG index[] = {1, column};
            void* element = nullptr;
            SafeArrayPtrOfIndex(array, index, &element);
            auto& value = *static_cast<VARIANT*>(element);
            if (value.vt == VT_I4) value.lVal += column / static_cast<LONG>(round.size());
            if (value.vt == VT_R8) value.dblVal += column / static_cast<LONG>(round.size());
        }
        return array;
    });
}

// The floor: every element of the same array read once where it lies.
void readEveryValueInPlace(benchmark::State& state) {
    const auto ids = columnOrder(static_cast<int>(state.range(0)), state.range(1) == 1);
    SAFEARRAY* array = makeRefreshArray(ids, 1);
    SafeArrayLock(array);
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (LONG column = 0; column < static_cast<LONG>(ids.size()); ++column) {
            for (LONG row = 0; row < 2; ++row) {
                LONG index[] = {row, column};
                void* element = nullptr;
                SafeArrayPtrOfIndex(array, index, &element);
                const VARIANT& value = *static_cast<VARIANT*>(element);
                switch (value.vt) {
                    case VT_I4: sum += value.lVal; break;
                    case VT_R8: sum += static_cast<std::int64_t>(value.dblVal); break;
                    case VT_BSTR: sum += value.bstrVal ? value.bstrVal[0] : 0; break;
                    default: break;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    SafeArrayUnlock(array);
    SafeArrayDestroy(array);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ids.size()));
}

void batches(benchmark::internal::Benchmark* benchmark) {
    for (const int scrips : {10, 100, kMostScrips}) {
        for (const int simulatorOrder : {0, 1}) benchmark->Args({scrips, simulatorOrder});
    }
}

BENCHMARK(refreshAndAccumulate)->Apply(batches)->Unit(benchmark::kMicrosecond);
BENCHMARK(refreshRecordAndAccumulate)->Apply(batches)->Unit(benchmark::kMicrosecond);
BENCHMARK(refreshMergingFourRounds)->Unit(benchmark::kMicrosecond);
BENCHMARK(readEveryValueInPlace)->Apply(batches)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tickora::bench
