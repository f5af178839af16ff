#pragma once
// The tick store (Store): every record the feeder writes, also kept in an
// SQLite database that other programs read while the run goes on. The
// records are copied under the bar lock and written on the store's own
// thread, each transaction whole cycles (several when the store is behind).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "feeder/quote_sink.h"
#include "store/store_writer.h"

namespace tickora {

class StoreSink : public QuoteSink {
public:
    // Opens the store named by the Store setting, on the store's thread.
    // With archives, the records of `todayDate` that they hold and the
    // store lacks are written first.
    StoreSink(const Settings& settings, const std::string& todayDate);
    ~StoreSink() override;

    void beginCycle() override {}
    // Copies the record: no call into SQLite while the bars are held.
    void writeRecord(const QuoteBar& record) override;
    // Hands the cycle's records to the store's thread.
    void endRecords() override;
    // The store is no output the status line or the activity watch counts.
    bool deliverCycle(int) override { return false; }
    const char* lastOutputName() const override { return "last store "; }
    Backlog backlog() const override { return writer_->backlog(); }
    std::string_view behindMark() const override { return "store behind"; }
    // Waits for the last cycles to be written (kStoreStopWait at most) and
    // closes the run's session.
    void stop() override;

    // Waits until what was handed over has been tried; true when written.
    bool flush(std::chrono::milliseconds timeout) { return writer_->flush(timeout); }

private:
    const Settings& settings_;
    // By the settings' scrip index: the store's own (a ticker that several
    // scrips share is stored as the first one's).
    std::vector<std::int32_t> storedScripOf_;
    store::StoredCycle cycle_;
    std::unique_ptr<store::StoreWriter> writer_;
};

}  // namespace tickora
