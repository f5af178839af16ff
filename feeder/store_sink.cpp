#include "feeder/store_sink.h"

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
    for (const ScripInfo& scrip : settings.scrips) {
        const auto index = static_cast<std::int32_t>(run.scrips.size());
        if (scripByTicker_.emplace(scrip.ticker, index).second) run.scrips.push_back(scrip);
    }
    for (const ScripInfo& scrip : run.scrips) tickers_.emplace_back(scrip.ticker);
    writer_ = std::make_unique<store::StoreWriter>(std::move(run));
}

StoreSink::~StoreSink() = default;

std::int32_t StoreSink::scripOf(const std::string& ticker) {
    for (std::int32_t next : {lastScrip_, lastScrip_ + 1}) {
        if (next < static_cast<std::int32_t>(tickers_.size()) && tickers_[next] == ticker) return lastScrip_ = next;
    }
    const auto found = scripByTicker_.find(ticker);
    return lastScrip_ = found == scripByTicker_.end() ? -1 : found->second;
}

void StoreSink::writeRecord(const std::string& ticker, QuoteBar& record) {
    const std::int32_t scrip = scripOf(ticker);
    const std::optional<std::int64_t> time = store::storedTime(record.date, record.time);
    // Every record the accumulation makes has a ticker of the settings and
    // a label that reads; anything else has no row to go to.
    if (scrip < 0 || !time) return;
    cycle_.push_back({scrip, *time, record.open, record.high, record.low, record.ltp, record.volume,
                      record.volumeToday, record.oi, record.bid, record.ask, record.bidQty, record.askQty});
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
