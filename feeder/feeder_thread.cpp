#include "feeder/feeder_thread.h"

#include "charting/broker_app.h"
#include "base/console.h"
#include "base/error_log.h"
#include "base/failure.h"
#include "base/text.h"
#include "quotes/worker.h"
#include "feeder/activity_watch.h"
#include "feeder/csv_output.h"
#include "feeder/last_prices.h"
#include "feeder/ntdirect.h"
#include "quotes/trade_time.h"

namespace tickora {

Feeder::Feeder(Worker& worker)
    : worker_(worker),
      writtenThisCycle_(static_cast<std::size_t>(worker.settings.scripCount), false),
      status_(worker, ntDirectMode() ? StatusLine::Output::NTDirect
                      : filesOnlyMode() ? StatusLine::Output::Files
                                        : StatusLine::Output::Import),
      waitingArchiveLines_(static_cast<std::size_t>(worker.settings.scripCount)),
      gapsFile_(worker.settings.csvFolderPath + kGapsFileName),
      gapsToday_(gapsFile_.countOfDay(worker.todayDate)) {}

bool Feeder::ntDirectMode() const { return worker_.settings.client == "NT"; }

bool Feeder::filesOnlyMode() const { return worker_.settings.client == "Files"; }

void Feeder::start() {
    if (ntDirectMode()) {
        worker_.ntDirect = std::make_unique<NTDirectLib>();
    } else if (!filesOnlyMode()) {
        const Settings& settings = worker_.settings;
        worker_.brokerApp = std::make_unique<BrokerApp>("rtd.format", settings.abDbPath, settings.csvFilePath);
        if (settings.archive && settings.restoreFromArchives) restore_.emplace(settings.scrips, worker_.todayDate);
    }
}

void Feeder::writeRecord(const std::string& ticker, QuoteBar& record, std::string& cycleText) {
    if (ntDirectMode()) {
        playBackRecord(worker_, ticker, record);
    } else {
        writeCsvRecord(worker_, ticker, record, cycleText);
    }
}

void Feeder::runCycle() {
    reportGaps();
    try {
        openQuotesFile(worker_);
        heldFiles_.released(worker_.settings.csvFilePath);
    } catch (const FileInUse& held) {
        // Nothing is taken from the bars: every record waits for the next cycle.
        heldFiles_.held(held);
        return;
    }
    int recordsWritten = 0;
    const Settings& settings = worker_.settings;
    const bool archiveLines = settings.archive && !ntDirectMode();
    // The lines of the cycle are made under barLock, scrip by scrip, and
    // written to the files after it: the update loop never waits for I/O.
    std::string& text = cycleText_;
    text.assign(unimported_);
    // Archived lines before the cycle's own, which replace a bar of the
    // same time; none while the charting application is away.
    if (restore_ && worker_.brokerApp) restore_->takePart(text);
    archiveSpans_.clear();
    for (std::int32_t i = 0; i < settings.scripCount; ++i) {
        const ScripInfo& scrip = settings.scrips[i];
        const auto index = static_cast<std::size_t>(i);
        const std::size_t start = text.size();
        const int recordsBefore = recordsWritten;
        platform::LockGuard lock(worker_.bars.barLock);
        appendLastPriceLine(lastPricesText_, scrip.ticker, worker_.bars.currentBars[i]);
        recordsWritten +=
            worker_.bars.takeUnwritten(index, [&](QuoteBar& record) { writeRecord(scrip.ticker, record, text); });
        if (archiveLines && text.size() > start) archiveSpans_.push_back({index, start, text.size() - start});
        writtenThisCycle_[index] = recordsWritten > recordsBefore;
    }
    worker_.outFile.write(text.data(), static_cast<std::streamsize>(text.size()));
    closeQuotesFile(worker_);
    for (const ArchiveSpan& span : archiveSpans_) archive(span.scrip, std::string_view(text).substr(span.start, span.length));
    std::uint64_t dropped = 0;
    {
        platform::LockGuard lock(worker_.bars.barLock);
        dropped = worker_.bars.unwrittenBars.takeDropped();
    }
    if (dropped > 0) logError(Text("Backlog full - ") << dropped << " unwritten records dropped");
    try {
        writeLastPrices(worker_, lastPricesText_);
        heldFiles_.released(settings.csvFolderPath + "last_prices.csv");
    } catch (const FileInUse& held) {
        heldFiles_.held(held);
        lastPricesText_.clear();  // the next cycle's lines are the current prices
    }
    if (recordsWritten == 0) watchActivity(worker_);
    const bool outputWent = ntDirectMode() || filesOnlyMode() ? recordsWritten > 0 : importQuotes();
    status_.cycleDone(writtenThisCycle_, outputWent, gapsToday_);
}

void Feeder::reportGaps() {
    std::vector<Gap> closed;
    {
        platform::LockGuard lock(worker_.bars.barLock);
        closed = worker_.bars.feedGaps.takeClosed();
    }
    for (const Gap& gap : closed) {
        const std::string& ticker =
            gap.scrip == Gap::kWholeFeed ? kWholeFeedTicker : worker_.settings.scrips[gap.scrip].ticker;
        logError(gapMessage(ticker, gap));
        waitingGapLines_ += gapsFileLine(ticker, worker_.todayDate, gap);
        ++gapsToday_;
    }
    if (waitingGapLines_.empty()) return;
    try {
        gapsFile_.append(waitingGapLines_);
        waitingGapLines_.clear();
        heldFiles_.released(gapsFile_.path());
    } catch (const FileInUse& held) {
        heldFiles_.held(held);
    }
}

void Feeder::closeGaps() {
    const int now = secondsOfDay(formatNow("%H:%M:%S"));
    platform::LockGuard lock(worker_.bars.barLock);
    worker_.bars.feedGaps.stop(now);
}

void Feeder::archive(std::size_t scrip, std::string_view lines) {
    std::string& waiting = waitingArchiveLines_[scrip];
    const std::string& path = worker_.settings.scrips[scrip].archivePath;
    try {
        if (waiting.empty()) {
            archives_.append(path, lines);
        } else {
            waiting += lines;
            archives_.append(path, waiting);
            waiting.clear();
        }
        heldFiles_.released(path);
    } catch (const FileInUse& held) {
        heldFiles_.held(held);
        if (waiting.empty()) waiting = lines;
    }
}

bool Feeder::importQuotes() {
    if (!worker_.brokerApp && !linkAgain()) {
        keepUnimported();
        return false;
    }
    try {
        worker_.brokerApp->importQuotes();
        if (worker_.settings.requestRefresh == 1) {
            worker_.brokerApp->invokeMember(worker_.brokerApp->dispidRefreshAll(), DISPATCH_METHOD);
        }
        unimported_.clear();
        if (restore_ && restore_->finished()) restoreDone();
        return true;
    } catch (const LinkLost& lost) {
        if (!worker_.settings.reconnect) throw;
        writeConsoleLine(Text("Amibroker Lost - hr - ") << lost.hr());
        worker_.brokerApp->abandon();
        worker_.brokerApp.reset();
        keepUnimported();
        return false;
    }
}

// At most once a cycle.
bool Feeder::linkAgain() {
    const Settings& settings = worker_.settings;
    try {
        worker_.brokerApp = std::make_unique<BrokerApp>("rtd.format", settings.abDbPath, settings.csvFilePath);
    } catch (const LinkLost&) {
        writeConsoleStatus("Unable to link to Amibroker. Waiting ");
        return false;
    }
    writeConsoleLine(Text("Amibroker Linked Again ") << kStatusPadding);
    return true;
}

// The quotes lines of this cycle come after those that waited already: all
// of them go with the next import.
void Feeder::keepUnimported() {
    unimported_ = cycleText_;
    if (unimported_.size() <= kUnimportedLimit) return;
    logError(Text("Quotes not imported - ") << unimported_.size() << " bytes dropped");
    unimported_.clear();
}

void Feeder::restoreDone() {
    const std::uint64_t records = restore_->records();
    if (records > 0) writeConsoleLine(Text("Restored ") << records << " records of today from the archives");
    restore_.reset();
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
        feeder.closeGaps();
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
