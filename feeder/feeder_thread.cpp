#include "feeder/feeder_thread.h"

#include <cassert>
#include <chrono>
#include <utility>

#include "base/console.h"
#include "base/error_log.h"
#include "base/failure.h"
#include "base/text.h"
#include "config/output_files.h"
#include "feeder/activity_watch.h"
#include "feeder/quote_sinks.h"
#include "platform/clock.h"
#include "quotes/exchange_clock.h"
#include "quotes/trade_time.h"
#include "quotes/trading_day.h"

namespace tickora {

Feeder::Feeder(const Settings& settings, BarBook& bars, FeedActivity& activity, std::string todayDate,
               FeederSignals signals, CallBounds bounds)
    : settings_(settings),
      bars_(bars),
      activity_(activity),
      todayDate_(std::move(todayDate)),
      signals_(std::move(signals)),
      bounds_(bounds),
      cycleTimer_(platform::Timer::create()),
      lastPrices_(settings.csvFolderPath),
      writtenThisCycle_(static_cast<std::size_t>(settings.scripCount), false),
      waitingArchiveLines_(static_cast<std::size_t>(settings.scripCount)),
      gapsFile_(settings.csvFolderPath + kGapsFileName),
      gapsToday_(gapsFile_.countOfDay(todayDate_)) {
    cycleTimer_.start(std::chrono::milliseconds(settings.refreshPeriod));
}

void Feeder::start() {
    sinks_ = makeQuoteSinks(settings_, todayDate_, bounds_);
    outputs_.assign(sinks_.size(), {});
    archiveSink_ = nullptr;
    for (const auto& sink : sinks_) {
        if (sink->archives()) {
            archiveSink_ = sink.get();
            break;
        }
    }
    status_ = std::make_unique<StatusLine>(settings_, activity_, sinks_.front()->lastOutputName());
}

void Feeder::beginOutputs() {
    bool quotesFileTaken = true;
    for (std::size_t i = 0; i < sinks_.size(); ++i) {
        try {
            sinks_[i]->beginCycle();
            outputs_[i].open = true;
        } catch (const FileInUse& held) {
            // This output keeps the cycle's records for a later one; the
            // others go on.
            heldFiles_.held(held);
            outputs_[i].open = false;
            quotesFileTaken = false;
        }
    }
    if (quotesFileTaken) heldFiles_.released(settings_.csvFilePath);
}

void Feeder::handOut(const QuoteBar& record) {
    assert(record.scrip >= 0 && record.scrip < settings_.scripCount);
    for (std::size_t i = 0; i < sinks_.size(); ++i) {
        OutputState& output = outputs_[i];
        if (output.open) {
            sinks_[i]->writeRecord(record);
        } else if (output.held.size() < UnwrittenBars::kDefaultLimit) {
            output.held.push_back(record);
        } else {
            ++output.dropped;
        }
    }
}

void Feeder::writeHeldRecords() {
    for (std::size_t i = 0; i < sinks_.size(); ++i) {
        OutputState& output = outputs_[i];
        if (!output.open || output.held.empty()) continue;
        QuoteSink& sink = *sinks_[i];
        for (const QuoteBar& record : output.held) {
            const std::size_t start = sink.cycleLines().size();
            sink.writeRecord(record);
            // The archives take these lines before the scrip's of this cycle.
            if (&sink == archiveSink_) {
                waitingArchiveLines_[static_cast<std::size_t>(record.scrip)] += sink.cycleLines().substr(start);
            }
        }
        output.held = {};
    }
}

void Feeder::runCycle() {
    reportGaps();
    beginOutputs();
    writeHeldRecords();
    int recordsWritten = 0;
    // The lines of the cycle are made under barLock, scrip by scrip, and
    // written to the files after it: the update loop never waits for I/O.
    archiveSpans_.clear();
    for (std::int32_t i = 0; i < settings_.scripCount; ++i) {
        const ScripInfo& scrip = settings_.scrips[i];
        const auto index = static_cast<std::size_t>(i);
        const std::size_t start = archiveSink_ ? archiveSink_->cycleLines().size() : 0;
        int written = 0;
        {
            platform::LockGuard lock(bars_.barLock);
            appendLastPriceLine(lastPricesText_, scrip.ticker, bars_.currentBars[i]);
            written = bars_.takeUnwritten(index, [&](const QuoteBar& record) {
                assert(record.scrip == i);
                handOut(record);
            });
        }
        if (archiveSink_) {
            const std::size_t end = archiveSink_->cycleLines().size();
            if (end > start) archiveSpans_.push_back({index, start, end - start});
        }
        recordsWritten += written;
        writtenThisCycle_[index] = written > 0;
    }
    for (std::size_t i = 0; i < sinks_.size(); ++i) {
        if (!outputs_[i].open) continue;
        try {
            sinks_[i]->endRecords();
        } catch (const FileInUse& held) {
            // A quotes file left empty is opened only for lines, and may be
            // held by then; the archives and the last prices still go.
            heldFiles_.held(held);
        }
    }
    if (archiveSink_) {
        // Each scrip once: its lines of the cycle (spans are in scrip order),
        // or those that wait alone (a held record's, a held archive's).
        const std::string_view lines = archiveSink_->cycleLines();
        auto span = archiveSpans_.begin();
        for (std::size_t scrip = 0; scrip < waitingArchiveLines_.size(); ++scrip) {
            if (span != archiveSpans_.end() && span->scrip == scrip) {
                archive(scrip, lines.substr(span->start, span->length));
                ++span;
            } else if (!waitingArchiveLines_[scrip].empty()) {
                archive(scrip, {});
            }
        }
    }
    std::uint64_t dropped = 0;
    {
        platform::LockGuard lock(bars_.barLock);
        dropped = bars_.unwrittenBars.takeDropped();
    }
    for (OutputState& output : outputs_) dropped += std::exchange(output.dropped, 0);
    if (dropped > 0) logError(Text("Backlog full - ") << dropped << " unwritten records dropped");
    try {
        lastPrices_.write(lastPricesText_);
        heldFiles_.released(settings_.csvFolderPath + kLastPricesFileName);
    } catch (const FileInUse& held) {
        heldFiles_.held(held);
        lastPricesText_.clear();  // the next cycle's lines are the current prices
    }
    if (recordsWritten == 0) watchActivity(settings_, activity_);
    bool outputWent = false;
    for (std::size_t i = 0; i < sinks_.size(); ++i) {
        if (outputs_[i].open) outputWent = sinks_[i]->deliverCycle(recordsWritten) || outputWent;
    }
    for (const auto& sink : sinks_) {
        if (!sink->behindMark().empty()) status_->mark(sink->behindMark(), sink->backlog().behind());
    }
    status_->cycleDone(writtenThisCycle_, outputWent, gapsToday_);
}

void Feeder::reportGaps() {
    std::vector<Gap> closed;
    {
        platform::LockGuard lock(bars_.barLock);
        closed = bars_.feedGaps.takeClosed();
    }
    for (const Gap& gap : closed) {
        const std::string& ticker =
            gap.scrip == Gap::kWholeFeed ? kWholeFeedTicker : settings_.scrips[gap.scrip].ticker;
        logError(gapMessage(ticker, gap));
        waitingGapLines_ += gapsFileLine(ticker, gap);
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
    const std::int64_t now = tradingInstant(exchangeNow(settings_));
    platform::LockGuard lock(bars_.barLock);
    bars_.feedGaps.stop(now);
}

void Feeder::archive(std::size_t scrip, std::string_view lines) {
    std::string& waiting = waitingArchiveLines_[scrip];
    const std::string& path = settings_.scrips[scrip].archivePath;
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

void Feeder::runUntilStopped() {
    for (;;) {
        const int result = platform::waitForEither(signals_.stop, cycleTimer_);
        if (result == 0) return;
        if (result != 1) throw Failure(Text("WaitForSingleObject Failed - ") << static_cast<std::uint32_t>(result));
        runCycle();
    }
}

void Feeder::stopping() {
    for (const auto& sink : sinks_) sink->stopping();
}

bool Feeder::waitForAnswer(std::chrono::milliseconds timeout) const {
    bool answered = true;
    for (const auto& sink : sinks_) answered = sink->waitForAnswer(timeout) && answered;
    return answered;
}

void Feeder::stop() {
    for (const auto& sink : sinks_) sink->stop();
    sinks_.clear();
    outputs_.clear();
    archiveSink_ = nullptr;
    cycleTimer_.cancel();
    // A handle of our own: what the feeder shares may be destroyed as soon
    // as the event is seen, while set() is still returning.
    const platform::Event stopped = signals_.stopped;
    stopped.set();
    writeConsoleLine(kFeederStoppedLine);
}

void FeederThread(Feeder& feeder, const FeederEndHandler& onEnd) {
    bool failed = false;
    try {
        feeder.start();
        feeder.runUntilStopped();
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
