// The update path: one refresh of 1,000 scrips x 8 fields turned into a
// batch and folded into the bars, per topic value, beside a floor loop that
// only reads each value of the same array once.

#include "bench/bench_support.h"
#include "platform/automation.h"
#include "quotes/accumulation.h"
#include "rtd/refresh.h"
#include "tests/support/one_array_server.h"

#include <benchmark/benchmark.h>

namespace tickora::bench {
namespace {

constexpr int kScrips = 1000;
constexpr int kValues = kScrips * 8;

// A refresh array as a terminal sends it: every field of every scrip, the
// day volume rising with each round so that no price is dropped.
SAFEARRAY* makeRefreshArray(int round) {
    SAFEARRAYBOUND bounds[] = {{2, 0}, {kValues, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    const platform::OwnedBstr tradeTime("10:15:23");
    for (LONG column = 0; column < kValues; ++column) {
        const int field = column % 8;
        VARIANT id;
        id.vt = VT_I4;
        id.lVal = column;
        VARIANT value;
        VariantInit(&value);
        switch (field) {
            case 1: value.vt = VT_BSTR; value.bstrVal = tradeTime.get(); break;
            case 3: case 4: case 7: value.vt = VT_R8; value.dblVal = 100.25 + field + round % 7; break;
            default: value.vt = VT_I4; value.lVal = 1000 + round * 10 + field; break;
        }
        LONG idIndex[] = {0, column};
        LONG valueIndex[] = {1, column};
        SafeArrayPutElement(array, idIndex, &id);
        SafeArrayPutElement(array, valueIndex, &value);
    }
    return array;
}

void refreshAndAccumulate(benchmark::State& state) {
    QuietConsole quiet;
    BenchFolder folder(kScrips, "BarPeriod=0\n");
    auto worker = folder.makeWorker();
    auto* server = new testing::OneArrayServer();
    server->reportedCount = kValues;
    server->AddRef();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        server->next = makeRefreshArray(++round);
        state.ResumeTiming();
        const auto refresh = refreshData(*server);
        accumulateBatch(*worker, *refresh.batch);
        benchmark::DoNotOptimize(worker->currentBars[kScrips - 1].ltp);
    }
    server->Release();
    state.SetItemsProcessed(state.iterations() * kValues);
}

// The floor: every element of the same array read once.
void readEveryValueOnce(benchmark::State& state) {
    SAFEARRAY* array = makeRefreshArray(1);
    for (auto _ : state) {
        for (LONG column = 0; column < kValues; ++column) {
            for (LONG row = 0; row < 2; ++row) {
                LONG index[] = {row, column};
                platform::OwnedVariant element;
                SafeArrayGetElement(array, index, &element);
                benchmark::DoNotOptimize(element.get().lVal);
            }
        }
    }
    SafeArrayDestroy(array);
    state.SetItemsProcessed(state.iterations() * kValues);
}

BENCHMARK(refreshAndAccumulate)->Unit(benchmark::kMicrosecond);
BENCHMARK(readEveryValueOnce)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tickora::bench
