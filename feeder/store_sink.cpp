#include "feeder/store_sink.h"

#include <cassert>
#include <memory>
#include <unordered_map>

#include "feeder/archived_records.h"
#include "platform/clock.h"
#include "quotes/exchange_clock.h"

namespace tickora {
namespace {

std::int64_t storeNow(const Settings& settings) {
    return platform::onPlainClock(exchangeNow(settings)).time_since_epoch().count();
}

}  // namespace

StoreSink::StoreSink(const Settings& settings, const std::string& todayDate) : settings_(settings) {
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
    if (settings.archive) {
        auto archived = std::make_shared<const ArchivedRecords>(run.scrips, todayDate);
        run.archived = [archived](const std::vector<std::optional<std::int64_t>>& latest) {
            return archived->since(latest);
        };
        run.dayStart = store::storedTime(todayDate, "0000").value_or(0);
    }
    writer_ = std::make_unique<store::StoreWriter>(std::move(run));
}

StoreSink::~StoreSink() = default;

void StoreSink::writeRecord(const QuoteBar& record) {
    assert(record.scrip >= 0 && static_cast<std::size_t>(record.scrip) < storedScripOf_.size());
    // The stored time is the record's own instant: the label's start.
    cycle_.push_back({storedScripOf_[static_cast<std::size_t>(record.scrip)], record.instant, record.open, record.high,
                      record.low, record.ltp, record.volume, record.volumeToday, record.oi, record.bid, record.ask,
                      record.bidQty, record.askQty});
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
