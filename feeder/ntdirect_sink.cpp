#include "feeder/ntdirect_sink.h"

#include <utility>

#include "base/error_log.h"
#include "base/text.h"

namespace tickora {

NTDirectSink::NTDirectSink(const Settings& settings, CallBounds bounds)
    : settings_(settings), quotesFile_(settings.csvFilePath), calls_("NTDirect", bounds) {
    auto made = std::make_shared<std::shared_ptr<NTDirectLib>>();
    const auto answer = calls_.make([made] { *made = std::make_shared<NTDirectLib>(); }, calls_.bounds().link,
                                    [this, made](const CallThread::Call& call) {
                                        loadOut_.reset();
                                        call.rethrow();
                                        library_ = *made;
                                    });
    if (!answer) {
        loadOut_ = made;
        return;
    }
    answer->rethrow();
    library_ = *made;
}

NTDirectSink::~NTDirectSink() {
    // Dropped without its stop (a failed start, a test): the target still
    // goes within the stop's bound, so that nothing it calls outlives this.
    if (!stopped_ && (library_ || calls_.out())) calls_.release(releaseCall());
}

void NTDirectSink::beginCycle() {
    calls_.settle();
    quotesFile_.open();
}

void NTDirectSink::writeRecord(const QuoteBar& record) {
    if (plays_.size() >= kWaitingPlaysLimit) {
        ++droppedPlays_;
        return;
    }
    playBackRecord(settings_.scrips[static_cast<std::size_t>(record.scrip)].ticker, record, settings_.viewNTData == 1,
                   plays_);
}

void NTDirectSink::endRecords() { quotesFile_.close(); }

bool NTDirectSink::deliverCycle(int) {
    if (droppedPlays_ > 0) {
        logError(Text("NTDirect backlog full - ") << std::exchange(droppedPlays_, 0) << " records dropped");
    }
    // Calls still out: this cycle's wait behind them.
    if (plays_.empty() || !library_ || calls_.out()) return false;
    const auto answer = calls_.make(
        [library = library_, plays = std::move(plays_)] {
            for (const NTDirectPlay& record : plays) play(*library, record);
        },
        calls_.bounds().answer, {});
    plays_ = {};
    return answer.has_value();
}

// Behind a load that has not answered, the library it makes goes as well.
std::function<void()> NTDirectSink::releaseCall() {
    return [library = std::move(library_), made = std::move(loadOut_)]() mutable {
        library.reset();
        if (made) made->reset();
    };
}

void NTDirectSink::stop() {
    if (library_ || calls_.out()) calls_.release(releaseCall());
    stopped_ = true;
}

}  // namespace tickora
