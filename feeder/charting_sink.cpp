#include "feeder/charting_sink.h"

#include <algorithm>
#include <utility>

#include "base/console.h"
#include "base/error_log.h"
#include "base/text.h"
#include "feeder/file_in_use.h"

namespace tickora {

ChartingSink::ChartingSink(const Settings& settings, const std::string& todayDate, CallBounds bounds)
    : FilesSink(settings), calls_("Amibroker", bounds) {
    if (settings.archive && settings.restoreFromArchives) restore_.emplace(settings.scrips, todayDate);
    link();
}

ChartingSink::~ChartingSink() {
    // Dropped without its stop (a failed start, a test): the target still
    // goes within the stop's bound, so that nothing it calls outlives this.
    if (!stopped_ && (app_ || calls_.out())) calls_.release(releaseCall());
}

bool ChartingSink::link() {
    auto made = std::make_shared<std::shared_ptr<BrokerApp>>();
    importOut_ = false;
    const auto answer = calls_.make(
        [made, database = settings_.abDbPath, quotes = settings_.csvFilePath] {
            *made = std::make_shared<BrokerApp>("rtd.format", database, quotes);
        },
        calls_.bounds().link,
        [this, made](const CallThread::Call& call) {
            linkOut_.reset();
            takeLink(call, made);
        });
    if (!answer) {
        linkOut_ = made;
        return false;
    }
    return takeLink(*answer, made);
}

bool ChartingSink::takeLink(const CallThread::Call& call, const MadeApp& made) {
    const bool again = linkedOnce_;
    try {
        call.rethrow();
    } catch (const LinkLost&) {
        if (!again) throw;
        writeConsoleStatus("Unable to link to Amibroker. Waiting ");
        return false;
    }
    app_ = *made;
    linkedOnce_ = true;
    if (again) writeConsoleLine("Amibroker Linked Again ");
    return true;
}

void ChartingSink::beginCycle() {
    calls_.settle();
    if (!(calls_.out() && importOut_)) quotesFile_.open();
    lines_.assign(unimported_);
    // None while the charting application is away.
    if (restore_ && app_ && !calls_.out()) restore_->takePart(lines_);
}

void ChartingSink::endRecords() {
    if (calls_.out() && importOut_) return;
    try {
        FilesSink::endRecords();
    } catch (const FileInUse&) {
        unwritten_ = true;  // the quotes file, left empty, was taken since
        throw;
    }
}

bool ChartingSink::deliverCycle(int) {
    // A link or an import still out, or lines the quotes file did not
    // take: the lines wait.
    if (std::exchange(unwritten_, false) || calls_.out() || (!app_ && !link())) {
        keepUnimported();
        return false;
    }
    importOut_ = true;
    importedLength_ = lines_.size();
    const auto answer = calls_.make(
        [app = app_, refresh = settings_.requestRefresh == 1] {
            app->importQuotes();
            if (refresh) app->invokeMember(app->dispidRefreshAll(), DISPATCH_METHOD);
        },
        calls_.bounds().answer,
        [this](const CallThread::Call& call) {
            try {
                call.rethrow();
            } catch (const LinkLost& lost) {
                linkLost(lost);
                return;
            }
            // Those lines went in, late: the quotes file was left alone for them.
            unimported_.erase(0, std::min(importedLength_, unimported_.size()));
        });
    if (!answer) {
        keepUnimported();
        return false;
    }
    try {
        answer->rethrow();
    } catch (const LinkLost& lost) {
        return linkLost(lost);
    }
    unimported_.clear();
    if (restore_ && restore_->finished()) restoreDone();
    return true;
}

bool ChartingSink::linkLost(const LinkLost& lost) {
    if (!settings_.reconnect) throw lost;
    writeConsoleLine(Text("Amibroker Lost - hr - ") << lost.hr());
    // Let go of the application without another call, on the call thread.
    calls_.post([app = std::move(app_)] { app->abandon(); });
    keepUnimported();
    return false;
}

// The quotes lines of this cycle come after those that waited already: all
// of them go with the next import.
void ChartingSink::keepUnimported() {
    unimported_ = lines_;
    if (unimported_.size() <= kUnimportedLimit) return;
    logError(Text("Quotes not imported - ") << unimported_.size() << " bytes dropped");
    unimported_.clear();
    importedLength_ = 0;
}

void ChartingSink::restoreDone() {
    const std::uint64_t records = restore_->records();
    if (records > 0) writeConsoleLine(Text("Restored ") << records << " records of today from the archives");
    restore_.reset();
}

// Behind a link that has not answered, the application it makes goes as
// well.
std::function<void()> ChartingSink::releaseCall() {
    return [app = std::move(app_), made = std::move(linkOut_)]() mutable {
        app.reset();
        if (made) made->reset();
    };
}

void ChartingSink::stop() {
    if (app_ || calls_.out()) calls_.release(releaseCall());
    stopped_ = true;
}

}  // namespace tickora
