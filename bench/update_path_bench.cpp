// The update path: one refresh of every field of N scrips turned into a
// batch and folded into the bars, per topic value, against its floor
// measured in the same run, interleaved with it: the same arrays read
// where they lie after one SafeArrayAccessData, with a switch on each
// element's type, and destroyed, as any client must.
//
// Batches of 80, 800 and 8,000 values (10, 100 and 1,000 scrips) out of
// 10,000 subscribed scrips, in ascending ids or in the simulator's order
// (the round's scrips shuffled; each scrip's bid, ask, quantities, open
// interest, day volume, trade time and price), with the lowest ids or with
// each round's scrips drawn anew from all subscribed, as a live feed
// delivers them. The trade time moves on a second every round.
//
// Each benchmark reports `floor_ns` (the floor per value) and `x_floor`
// (its time over the floor's). Instructions per value: run one case under
// `valgrind --tool=callgrind --toggle-collect='*productPass*'
// --toggle-collect='*floorPass*'` and divide each function's inclusive
// count by its calls and the values of each (scripts/update-path-instructions).

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <numeric>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "platform/automation.h"
#include "quotes/accumulation.h"
#include "quotes/topic_map.h"
#include "quotes/trade_time.h"
#include "rtd/refresh.h"
#include "rtd/session_recorder.h"
#include "tests/support/one_array_server.h"

namespace tickora::bench {
namespace {

constexpr int kSubscribedScrips = 10000;
// The values each timed stretch covers, so that the clock is read seldom.
constexpr std::size_t kValuesPerStretch = 16000;

enum class Order { Ascending, Simulator };
enum class IdSet { Lowest, Drawn };

// The topic ids of each round's columns, as the server sends them.
class ColumnPlan {
public:
    ColumnPlan(int scrips, Order order, IdSet idSet) : scrips_(scrips), order_(order), idSet_(idSet) {
        all_.resize(kSubscribedScrips);
        std::iota(all_.begin(), all_.end(), 0);
    }

    std::vector<LONG> nextRound() {
        std::vector<int> chosen(all_.begin(), all_.begin() + scrips_);
        if (idSet_ == IdSet::Drawn) {
            // The first `scrips_` of a partial shuffle: distinct scrips, new each round.
            for (int i = 0; i < scrips_; ++i) {
                std::swap(all_[i], all_[std::uniform_int_distribution<int>(i, kSubscribedScrips - 1)(random_)]);
            }
            chosen.assign(all_.begin(), all_.begin() + scrips_);
        }
        if (order_ == Order::Simulator) {
            std::shuffle(chosen.begin(), chosen.end(), random_);
        } else {
            std::sort(chosen.begin(), chosen.end());
        }
        std::vector<LONG> ids;
        ids.reserve(static_cast<std::size_t>(scrips_) * kFieldsPerScrip);
        for (const int scrip : chosen) {
            if (order_ == Order::Simulator) {
                for (const int field : {3, 4, 5, 6, 0, 2, 1, 7}) ids.push_back(scrip * kFieldsPerScrip + field);
            } else {
                for (int field = 0; field < kFieldsPerScrip; ++field) ids.push_back(scrip * kFieldsPerScrip + field);
            }
        }
        return ids;
    }
    std::size_t values() const { return static_cast<std::size_t>(scrips_) * kFieldsPerScrip; }

private:
    int scrips_;
    Order order_;
    IdSet idSet_;
    std::vector<int> all_;
    std::mt19937 random_{7};
};

// A refresh array as a terminal sends it: every field of every scrip, the
// day volume rising with each round so that no price is dropped, and the
// trade time of the round.
SAFEARRAY* makeRefreshArray(const std::vector<LONG>& ids, int round) {
    SAFEARRAYBOUND bounds[] = {{2, 0}, {static_cast<ULONG>(ids.size()), 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    const platform::OleString tradeTime = platform::toOleString(timeOfDay((9 * 3600 + 15 * 60 + round) % 86400));
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    auto* cells = static_cast<VARIANT*>(data);
    for (std::size_t column = 0; column < ids.size(); ++column) {
        VARIANT& id = cells[2 * column];
        VARIANT& value = cells[2 * column + 1];
        id.vt = VT_I4;
        id.lVal = ids[column];
        const int field = ids[column] % kFieldsPerScrip;
        switch (field) {
            case 1:
                value.vt = VT_BSTR;
                value.bstrVal = SysAllocStringLen(tradeTime.data(), static_cast<UINT>(tradeTime.size()));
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
    }
    SafeArrayUnaccessData(array);
    return array;
}

// The arrays of each round, one for the floor and one for the product,
// from the same columns.
class RoundArrays {
public:
    RoundArrays(int scrips, Order order, IdSet idSet) : plan_(scrips, order, idSet) {}
    SAFEARRAY* make(int round) {
        if (round != round_) {
            ids_ = plan_.nextRound();
            round_ = round;
        }
        return makeRefreshArray(ids_, round);
    }
    std::size_t values() const { return plan_.values(); }

private:
    ColumnPlan plan_;
    std::vector<LONG> ids_;
    int round_ = 0;
};

// The floor: every element read where it lies, then the array destroyed.
[[gnu::noinline]] std::int64_t floorPass(SAFEARRAY* array) {
    std::int64_t sum = 0;
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    const auto* cells = static_cast<const VARIANT*>(data);
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(array, 2, &lower);
    SafeArrayGetUBound(array, 2, &upper);
    const auto count = static_cast<std::size_t>(2 * (static_cast<long long>(upper) - lower + 1));
    for (std::size_t at = 0; at < count; ++at) {
        const VARIANT& value = cells[at];
        switch (value.vt) {
            case VT_I4: sum += value.lVal; break;
            case VT_R8: sum += static_cast<std::int64_t>(value.dblVal); break;
            case VT_BSTR: sum += value.bstrVal ? value.bstrVal[0] : 0; break;
            default: break;
        }
    }
    SafeArrayUnaccessData(array);
    SafeArrayDestroy(array);
    return sum;
}

// What the update thread does with one refresh: the batch made, folded
// into the bars (and, with a recorder, handed to it, as with the key
// Record), then freed.
struct Product {
    testing::OneArrayServer& server;
    const ConnectedTopics& connected;
    ServerLayout& layout;
    RefreshNotices& notices;
    BatchOrder& order;
    Accumulator& accumulator;
    SessionRecorder* recorder;
};

[[gnu::noinline]] void productPass(Product& product, SAFEARRAY* array) {
    product.server.next = array;
    auto refresh = refreshData(product.server, product.connected, product.layout, product.notices, product.order);
    product.accumulator.accumulateBatch(*refresh.batch);
    if (product.recorder) product.recorder->record(std::move(*refresh.batch));
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Refreshes of the arrays that `makeArray` makes for each round, against
// the floor on arrays made alike; per value.
template <typename MakeArray>
void refreshEachRound(benchmark::State& state, std::size_t values, MakeArray makeArray, bool recording = false) {
    QuietConsole quiet;
    BenchFolder folder(kSubscribedScrips, "BarPeriod=0\n");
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
    ServerLayout layout;
    RefreshNotices notices;
    BatchOrder order;
    Product product{*server, connected, layout, notices, order, worker->updateLoop.accumulator(), recorder.get()};

    const std::size_t arrays = std::max<std::size_t>(1, kValuesPerStretch / values);
    std::vector<SAFEARRAY*> floorArrays(arrays);
    std::vector<SAFEARRAY*> productArrays(arrays);
    double floorSeconds = 0;
    double productSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        // The feeder's take, on its own thread in the program: the records
        // finished are written out between two stretches, untimed.
        {
            platform::LockGuard lock(worker->bars.barLock);
            for (std::size_t scrip = 0; scrip < kSubscribedScrips; ++scrip) {
                worker->bars.takeUnwritten(scrip, [](const QuoteBar&) {});
            }
        }
        // Both sets are made from the same rounds' columns.
        for (std::size_t i = 0; i < arrays; ++i) {
            ++round;
            floorArrays[i] = makeArray(round);
            productArrays[i] = makeArray(round);
        }
        const auto floorStart = std::chrono::steady_clock::now();
        std::int64_t sum = 0;
        for (SAFEARRAY* array : floorArrays) sum += floorPass(array);
        benchmark::DoNotOptimize(sum);
        floorSeconds += secondsSince(floorStart);
        const auto productStart = std::chrono::steady_clock::now();
        for (SAFEARRAY* array : productArrays) productPass(product, array);
        const double seconds = secondsSince(productStart);
        productSeconds += seconds;
        state.SetIterationTime(seconds);
        benchmark::DoNotOptimize(worker->activity.ticksCommitted.load(std::memory_order_relaxed));
    }
    server->Release();
    const double total = static_cast<double>(state.iterations()) * static_cast<double>(arrays * values);
    state.SetItemsProcessed(static_cast<std::int64_t>(total));
    state.counters["values"] = total;
    state.counters["floor_ns"] = floorSeconds * 1e9 / total;
    state.counters["x_floor"] = productSeconds / floorSeconds;
}

Order orderOf(const benchmark::State& state) { return state.range(1) == 1 ? Order::Simulator : Order::Ascending; }
IdSet idSetOf(const benchmark::State& state) { return state.range(2) == 1 ? IdSet::Drawn : IdSet::Lowest; }

std::string labelOf(const benchmark::State& state) {
    return std::string(orderOf(state) == Order::Simulator ? "simulator's order" : "ascending ids") +
           (idSetOf(state) == IdSet::Drawn ? ", drawn from 10,000 scrips" : ", lowest ids");
}

// Arguments: scrips, 1 for the simulator's order, 1 for ids drawn from
// every subscribed scrip.
void refreshAndAccumulate(benchmark::State& state) {
    RoundArrays arrays(static_cast<int>(state.range(0)), orderOf(state), idSetOf(state));
    refreshEachRound(state, arrays.values(), [&](int round) { return arrays.make(round); });
    state.SetLabel(labelOf(state));
}

// The same with every refresh recorded: against refreshAndAccumulate.
void refreshRecordAndAccumulate(benchmark::State& state) {
    RoundArrays arrays(static_cast<int>(state.range(0)), orderOf(state), idSetOf(state));
    refreshEachRound(
        state, arrays.values(), [&](int round) { return arrays.make(round); }, true);
    state.SetLabel(labelOf(state) + ", recorded");
}

// A refresh that merges four rounds of every topic of 1,000 scrips, each
// round's values differing: three "Duplicate:" reports per topic. Per
// value, against refreshAndAccumulate/1000/1/0.
void refreshMergingFourRounds(benchmark::State& state) {
    ColumnPlan plan(1000, Order::Simulator, IdSet::Lowest);
    const std::vector<LONG> round = plan.nextRound();
    std::vector<LONG> ids;
    for (int copy = 0; copy < 4; ++copy) ids.insert(ids.end(), round.begin(), round.end());
    refreshEachRound(state, ids.size(), [&](int number) {
        SAFEARRAY* array = makeRefreshArray(ids, number);
        // Each copy of a topic a value of its own.
        void* data = nullptr;
        SafeArrayAccessData(array, &data);
        auto* cells = static_cast<VARIANT*>(data);
        for (std::size_t column = 0; column < ids.size(); ++column) {
            VARIANT& value = cells[2 * column + 1];
            const auto copy = static_cast<LONG>(column / round.size());
            if (value.vt == VT_I4) value.lVal += copy;
            if (value.vt == VT_R8) value.dblVal += copy;
        }
        SafeArrayUnaccessData(array);
        return array;
    });
}

void batches(benchmark::internal::Benchmark* benchmark) {
    for (const int idSet : {0, 1}) {
        for (const int scrips : {10, 100, 1000}) {
            for (const int simulatorOrder : {0, 1}) benchmark->Args({scrips, simulatorOrder, idSet});
        }
    }
}

BENCHMARK(refreshAndAccumulate)->Apply(batches)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(refreshRecordAndAccumulate)
    ->Args({10, 1, 0})
    ->Args({100, 1, 0})
    ->Args({1000, 1, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(refreshMergingFourRounds)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tickora::bench
