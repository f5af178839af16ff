#include "feeder/store_sink.h"

#include <cassert>
#include <unordered_map>

#include "platform/clock.h"
#include "quotes/exchange_clock.h"

namespace tickora {
namespace {

std::int64_t storeNow(const Settings& settings) {
    return platform::onPlainClock(exchangeNow(settings)).time_since_epoch().count();
}

}  // namespace

StoreSink::StoreSink(const Settings& settings) : settings_(settings) {
    store::StoreRun run;
    run.path = settings.storePath;
    run.period = static_cast<std::int32_t>(settings.barPeriod);
    run.start = storeNow(settings);
    run.settingsDigest = settings.settingsDigest;
    std::unordered_map<std::string, std::int32_t> storedScripByTicker;
    for (const ScripInfo& scrip : settings.scrips) {
        const auto index = static_cast<std::int32_t>(run.scrips.size());
        const auto [entry, added] = storedScripByTicker.emplace(scrip.ticker, index);
        if (added) run.scrips.push_back(scrip);
        storedScripOf_.push_back(entry->second);
    }
    writer_ = std::make_unique<store::StoreWriter>(std::move(run));
}

StoreSink::~StoreSink() = default;

void StoreSink::writeRecord(const QuoteBar& record) {
    assert(record.scrip >= 0 && static_cast<std::size_t>(record.scrip) < storedScripOf_.size());
    // The stored time is the record's own instant: the label's start.
    cycle_.push_back({storedScripOf_[static_cast<std::size_t>(record.scrip)], record.instant, record.open,
                      record.high, record.low, record.ltp, record.volume, record.volumeToday, record.oi, record.bid,
                      record.ask, record.bidQty, record.askQty});
}

void StoreSink::endRecords() {
    if (cycle_.empty()) return;
    store::StoredCycle handed;
    handed.reserve(cycle_.capacity());
    handed.swap(cycle_);
    writer_->write(std::move(handed));
}

void StoreSink::stop() { writer_->stop(storeNow(settings_)); }

}  // namespace tickora
