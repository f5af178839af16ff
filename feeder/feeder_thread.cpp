#include "feeder/feeder_thread.h"

#include "charting/broker_app.h"
#include "core/console.h"
#include "core/error_log.h"
#include "core/failure.h"
#include "core/text.h"
#include "core/worker.h"
#include "feeder/activity_watch.h"
#include "feeder/csv_output.h"
#include "feeder/last_prices.h"
#include "feeder/ntdirect.h"

namespace tickora {

Feeder::Feeder(Worker& worker) : worker_(worker) {}

bool Feeder::ntDirectMode() const { return worker_.settings.client == "NT"; }

void Feeder::start() {
    if (ntDirectMode()) {
        worker_.ntDirect = std::make_unique<NTDirectLib>();
    } else {
        const Settings& settings = worker_.settings;
        worker_.brokerApp = std::make_unique<BrokerApp>("rtd.format", settings.abDbPath, settings.csvFilePath);
    }
}

void Feeder::writeRecord(const std::string& ticker, QuoteBar& record, std::string& recordText) {
    if (ntDirectMode()) {
        playBackRecord(worker_, ticker, record);
    } else {
        writeCsvRecord(worker_, ticker, record, recordText);
    }
    record.pending = 0;
}

void Feeder::runCycle() {
    openQuotesFile(worker_);
    int recordsWritten = 0;
    const Settings& settings = worker_.settings;
    const bool archiveLines = settings.archive && !ntDirectMode();
    std::string recordText;  // one buffer for the whole cycle, emptied per scrip
    for (std::int32_t i = 0; i < settings.scripCount; ++i) {
        const ScripInfo& scrip = settings.scrips[i];
        const auto index = static_cast<std::size_t>(i);
        recordText.clear();
        std::lock_guard lock(worker_.barLock);
        appendLastPriceLine(lastPricesText_, scrip.ticker, worker_.currentBars[i]);
        // Oldest first: the records finished before the previous one, then
        // the previous and the current record.
        for (QuoteBar& record : worker_.unwrittenBars.of(index)) {
            writeRecord(scrip.ticker, record, recordText);
            ++recordsWritten;
        }
        worker_.unwrittenBars.written(index);
        for (QuoteBar* record : {&worker_.previousBars[i], &worker_.currentBars[i]}) {
            if (record->pending != 1) continue;
            writeRecord(scrip.ticker, *record, recordText);
            ++recordsWritten;
        }
        if (archiveLines && !recordText.empty()) appendToArchive(worker_, scrip.archivePath, recordText);
    }
    closeQuotesFile(worker_);
    std::uint64_t dropped = 0;
    {
        std::lock_guard lock(worker_.barLock);
        dropped = worker_.unwrittenBars.takeDropped();
    }
    if (dropped > 0) logError(Text("Backlog full - ") << dropped << " unwritten records dropped");
    writeLastPrices(worker_, lastPricesText_);
    if (recordsWritten == 0) watchActivity(worker_);
    if (!ntDirectMode()) {
        worker_.brokerApp->importQuotes();
        if (settings.requestRefresh == 1) {
            worker_.brokerApp->invokeMember(worker_.brokerApp->dispidRefreshAll(), DISPATCH_METHOD);
        }
    }
}

void Feeder::stop() {
    worker_.brokerApp.reset();
    worker_.ntDirect.reset();
    // A handle of our own: the worker may be destroyed as soon as the event
    // is seen, while set() is still returning.
    const platform::Event stopped = worker_.feederStoppedEvent;
    stopped.set();
    writeConsoleLine("Velquor Thread Stopped");
}

namespace {

// Runs until the stop event; stop wins over a pending tick.
void runWaitLoop(Worker& worker, Feeder& feeder) {
    for (;;) {
        const int result = platform::waitForEither(worker.stopEvent, worker.refreshTimer);
        if (result == 0) return;
        if (result != 1) throw Failure(Text("WaitForSingleObject Failed - ") << static_cast<std::uint32_t>(result));
        feeder.runCycle();
    }
}

}  // namespace

void FeederThread(Worker& worker, const FeederEndHandler& onEnd) {
    Feeder feeder(worker);
    bool failed = false;
    try {
        feeder.start();
        runWaitLoop(worker, feeder);
        // The update loop has stopped taking refreshes: one last cycle puts
        // everything received into the output before the database is saved.
        feeder.runCycle();
    } catch (const Failure& failure) {
        logError(failure.text());
        failed = true;
    } catch (const std::exception& error) {
        logError(error.what());
        failed = true;
    }
    feeder.stop();
    if (onEnd) onEnd(failed);
}

}  // namespace tickora
