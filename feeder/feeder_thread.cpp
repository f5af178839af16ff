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

#include <algorithm>

namespace tickora {
namespace {

constexpr std::chrono::milliseconds kSaveAtLeast(500);

}  // namespace

Feeder::Feeder(Worker& worker, CallBounds bounds)
    : worker_(worker),
      bounds_(bounds),
      writtenThisCycle_(static_cast<std::size_t>(worker.settings.scripCount), false),
      status_(worker, ntDirectMode() ? StatusLine::Output::NTDirect
                      : filesOnlyMode() ? StatusLine::Output::Files
                                        : StatusLine::Output::Import),
      waitingArchiveLines_(static_cast<std::size_t>(worker.settings.scripCount)),
      gapsFile_(worker.settings.csvFolderPath + kGapsFileName),
      gapsToday_(gapsFile_.countOfDay(worker.todayDate)) {}

Feeder::~Feeder() {
    // After stop() the worker may be gone already.
    if (!stopped_ && (worker_.brokerApp || worker_.ntDirect || unanswered_)) releaseTarget();
}

bool Feeder::ntDirectMode() const { return worker_.settings.client == "NT"; }

bool Feeder::filesOnlyMode() const { return worker_.settings.client == "Files"; }

void Feeder::start() {
    if (filesOnlyMode()) return;
    const Settings& settings = worker_.settings;
    if (!ntDirectMode() && settings.archive && settings.restoreFromArchives) {
        restore_.emplace(settings.scrips, worker_.todayDate);
    }
    link();
}

bool Feeder::link() {
    auto made = std::make_shared<MadeTarget>();
    CallThread::Call call;
    if (ntDirectMode()) {
        call = calls_.post([made] { made->ntDirect = std::make_shared<NTDirectLib>(); });
    } else {
        const Settings& settings = worker_.settings;
        call = calls_.post([made, database = settings.abDbPath, quotes = settings.csvFilePath] {
            made->brokerApp = std::make_shared<BrokerApp>("rtd.format", database, quotes);
        });
    }
    Unanswered what(Unanswered::Kind::Link, call, bounds_.link);
    what.made = made;
    return answered(std::move(what)) && takeLink(call, *made);
}

bool Feeder::takeLink(const CallThread::Call& call, const MadeTarget& made) {
    const bool again = linked_;
    try {
        call.rethrow();
    } catch (const LinkLost&) {
        if (!again) throw;
        writeConsoleStatus("Unable to link to Amibroker. Waiting ");
        return false;
    }
    adopt(made);
    if (again) writeConsoleLine(Text("Amibroker Linked Again ") << kStatusPadding);
    return true;
}

void Feeder::adopt(const MadeTarget& made) {
    worker_.brokerApp = made.brokerApp;
    worker_.ntDirect = made.ntDirect;
    linked_ = true;
}

std::chrono::milliseconds Feeder::answerWait() const {
    if (!stopDeadline_) return bounds_.answer;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*stopDeadline_ - std::chrono::steady_clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), bounds_.answer);
}

bool Feeder::answered(Unanswered what) {
    if (what.call.waitFor(answerWait())) return true;
    if (what.reportAfter <= bounds_.answer) reportUnanswered(what);
    unanswered_ = std::move(what);
    return false;
}

void Feeder::reportUnanswered(Unanswered& late) {
    if (late.reported) return;
    late.reported = true;
    logError(Text(targetName()) << " does not answer");
}

void Feeder::settleUnanswered() {
    if (!unanswered_) return;
    if (!unanswered_->call.returned()) {
        if (std::chrono::steady_clock::now() - unanswered_->since >= unanswered_->reportAfter) {
            reportUnanswered(*unanswered_);
        }
        return;
    }
    const Unanswered late = std::move(*unanswered_);
    unanswered_.reset();
    if (late.reported) logError(Text(targetName()) << " answers again");
    switch (late.kind) {
        case Unanswered::Kind::Link: takeLink(late.call, *late.made); return;
        case Unanswered::Kind::Import:
            try {
                late.call.rethrow();
            } catch (const LinkLost& lost) {
                linkLost(lost);
                return;
            }
            // Those lines went in, late: the quotes file was left alone for them.
            unimported_.erase(0, std::min(late.importedLength, unimported_.size()));
            return;
        case Unanswered::Kind::Plays: return;
    }
}

void Feeder::writeRecord(const std::string& ticker, QuoteBar& record, std::string& cycleText) {
    if (ntDirectMode()) {
        playBackRecord(worker_, ticker, record, plays_);
    } else {
        writeCsvRecord(worker_, ticker, record, cycleText);
    }
    record.pending = 0;
}

void Feeder::runCycle() {
    reportGaps();
    settleUnanswered();
    // An import that has not answered may still be reading the quotes file:
    // it is left as it is, and the cycle's lines wait for the next import.
    const bool importOut = unanswered_ && unanswered_->kind == Unanswered::Kind::Import;
    // NTDirect calls that have not answered: the records wait in the bar
    // tables (their backlog bounds them) until NTDirect takes calls again.
    const bool takeRecords = !(ntDirectMode() && unanswered_);
    if (!importOut) {
        try {
            openQuotesFile(worker_);
            heldFiles_.released(worker_.settings.csvFilePath);
        } catch (const FileInUse& held) {
            // Nothing is taken from the bars: every record waits for the next cycle.
            heldFiles_.held(held);
            return;
        }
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
    if (restore_ && worker_.brokerApp && !unanswered_) restore_->takePart(text);
    archiveSpans_.clear();
    plays_.clear();
    for (std::int32_t i = 0; i < settings.scripCount; ++i) {
        const ScripInfo& scrip = settings.scrips[i];
        const auto index = static_cast<std::size_t>(i);
        const std::size_t start = text.size();
        const int recordsBefore = recordsWritten;
        platform::LockGuard lock(worker_.barLock);
        appendLastPriceLine(lastPricesText_, scrip.ticker, worker_.currentBars[i]);
        if (takeRecords) {
            // Oldest first: the records finished before the previous one,
            // then the previous and the current record.
            for (QuoteBar& record : worker_.unwrittenBars.of(index)) {
                writeRecord(scrip.ticker, record, text);
                ++recordsWritten;
            }
            worker_.unwrittenBars.written(index);
            for (QuoteBar* record : {&worker_.previousBars[i], &worker_.currentBars[i]}) {
                if (record->pending != 1) continue;
                writeRecord(scrip.ticker, *record, text);
                ++recordsWritten;
            }
        }
        if (archiveLines && text.size() > start) archiveSpans_.push_back({index, start, text.size() - start});
        writtenThisCycle_[index] = recordsWritten > recordsBefore;
    }
    if (!importOut) {
        worker_.outFile.write(text.data(), static_cast<std::streamsize>(text.size()));
        closeQuotesFile(worker_);
    }
    for (const ArchiveSpan& span : archiveSpans_) archive(span.scrip, std::string_view(text).substr(span.start, span.length));
    std::uint64_t dropped = 0;
    {
        platform::LockGuard lock(worker_.barLock);
        dropped = worker_.unwrittenBars.takeDropped();
    }
    if (dropped > 0) logError(Text("Backlog full - ") << dropped << " unwritten records dropped");
    try {
        writeLastPrices(worker_, lastPricesText_);
        heldFiles_.released(settings.csvFolderPath + "last_prices.csv");
    } catch (const FileInUse& held) {
        heldFiles_.held(held);
        lastPricesText_.clear();  // the next cycle's lines are the current prices
    }
    if (recordsWritten == 0 && takeRecords) watchActivity(worker_);
    const bool outputWent = ntDirectMode()    ? playRecords()
                            : filesOnlyMode() ? recordsWritten > 0
                                              : importQuotes();
    status_.cycleDone(writtenThisCycle_, outputWent, gapsToday_);
}

void Feeder::reportGaps() {
    std::vector<Gap> closed;
    {
        platform::LockGuard lock(worker_.barLock);
        closed = worker_.feedGaps.takeClosed();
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
    platform::LockGuard lock(worker_.barLock);
    worker_.feedGaps.stop(now);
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

bool Feeder::playRecords() {
    if (plays_.empty() || !worker_.ntDirect) return false;
    const auto call = calls_.post([library = worker_.ntDirect, plays = std::move(plays_)] {
        for (const NTDirectPlay& record : plays) play(*library, record);
    });
    plays_ = {};
    return answered(Unanswered(Unanswered::Kind::Plays, call, bounds_.answer));
}

bool Feeder::importQuotes() {
    // A link or an import still out: the lines wait for its answer.
    if (unanswered_ || (!worker_.brokerApp && !link())) {
        keepUnimported();
        return false;
    }
    const auto call = calls_.post([app = worker_.brokerApp, refresh = worker_.settings.requestRefresh == 1] {
        app->importQuotes();
        if (refresh) app->invokeMember(app->dispidRefreshAll(), DISPATCH_METHOD);
    });
    Unanswered what(Unanswered::Kind::Import, call, bounds_.answer);
    what.importedLength = cycleText_.size();
    if (!answered(std::move(what))) {
        keepUnimported();
        return false;
    }
    try {
        call.rethrow();
    } catch (const LinkLost& lost) {
        return linkLost(lost);
    }
    unimported_.clear();
    if (restore_ && restore_->finished()) restoreDone();
    return true;
}

bool Feeder::linkLost(const LinkLost& lost) {
    if (!worker_.settings.reconnect) throw lost;
    writeConsoleLine(Text("Amibroker Lost - hr - ") << lost.hr());
    // Let go of the application without another call, on the call thread.
    calls_.post([app = std::move(worker_.brokerApp)] { app->abandon(); });
    keepUnimported();
    return false;
}

// The quotes lines of this cycle come after those that waited already: all
// of them go with the next import.
void Feeder::keepUnimported() {
    unimported_ = cycleText_;
    if (unimported_.size() <= kUnimportedLimit) return;
    logError(Text("Quotes not imported - ") << unimported_.size() << " bytes dropped");
    unimported_.clear();
    if (unanswered_) unanswered_->importedLength = 0;
}

bool Feeder::waitForAnswer(std::chrono::milliseconds timeout) const {
    return !unanswered_ || unanswered_->call.waitFor(timeout);
}

void Feeder::stopping() { stopDeadline_ = std::chrono::steady_clock::now() + bounds_.stop; }

CallThread::Call Feeder::releaseTarget() {
    std::shared_ptr<MadeTarget> made = unanswered_ ? unanswered_->made : nullptr;
    // Behind an unanswered link, the target it makes goes as well.
    return calls_.post([app = std::move(worker_.brokerApp), library = std::move(worker_.ntDirect), made]() mutable {
        app.reset();
        library.reset();
        if (made) *made = {};
    });
}

void Feeder::restoreDone() {
    const std::uint64_t records = restore_->records();
    if (records > 0) writeConsoleLine(Text("Restored ") << records << " records of today from the archives");
    restore_.reset();
}

void Feeder::stop() {
    if (worker_.brokerApp || worker_.ntDirect || unanswered_) {
        const bool reported = unanswered_ && unanswered_->reported;
        const CallThread::Call released = releaseTarget();
        unanswered_.reset();
        // The save gets a moment even after a slow last import.
        const auto wait = std::max(answerWait(), std::min(kSaveAtLeast, bounds_.answer));
        if (!released.waitFor(wait) && !reported) logError(Text(targetName()) << " does not answer");
    }
    stopped_ = true;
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
        feeder.stopping();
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
