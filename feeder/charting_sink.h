#pragma once
// The charting output: each cycle's lines in the quotes file, which the
// charting application imports through its automation link, called on the
// output's own call thread within a bound. A link that is lost is made
// again at a later cycle, and the lines wait for it.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "charting/broker_app.h"
#include "feeder/archive_restore.h"
#include "feeder/files_sink.h"
#include "feeder/target_calls.h"

namespace tickora {

class ChartingSink : public FilesSink {
public:
    // Past this many bytes of quotes that could not be imported (the
    // charting application away for long), they are dropped with a report;
    // the archives keep every line.
    static constexpr std::size_t kUnimportedLimit = 16 << 20;

    // Links to the charting application. With archives, today's archived
    // records of `todayDate` are then imported again a part per cycle (the
    // restart fill).
    ChartingSink(const Settings& settings, const std::string& todayDate, CallBounds bounds);
    // A target still held is destroyed on the call thread.
    ~ChartingSink() override;
    ChartingSink(const ChartingSink&) = delete;
    ChartingSink& operator=(const ChartingSink&) = delete;

    // The lines that wait for an import come first, then (while linked)
    // the restart fill's next part, before the cycle's own, which replace
    // a bar of the same time. An import that has not answered may still be
    // reading the quotes file: it is left as it is, and the cycle's lines
    // wait for the next import.
    void beginCycle() override;
    void endRecords() override;
    // The import of the cycle's quotes file, and the refresh request; false
    // when it did not happen. When the charting application is gone, the
    // link is made again at the next cycle, and the file's lines go with
    // that cycle's import.
    bool deliverCycle(int recordsWritten) override;
    const char* lastOutputName() const override { return "last import "; }
    void stopping() override { calls_.stopping(); }
    void stop() override;
    bool waitForAnswer(std::chrono::milliseconds timeout) const override { return calls_.waitForAnswer(timeout); }

    // False from a lost link until it is made again.
    bool linked() const { return app_ != nullptr; }

private:
    using MadeApp = std::shared_ptr<std::shared_ptr<BrokerApp>>;

    // Makes the link on the call thread; false while it has not answered,
    // or when a link made again failed.
    bool link();
    // The answer of a link: the application taken over. A link made again
    // that cannot reach the application is a wait; the first one's failure
    // ends the run.
    bool takeLink(const CallThread::Call& call, const MadeApp& made);
    bool linkLost(const LinkLost& lost);
    void keepUnimported();
    void restoreDone();
    std::function<void()> releaseCall();

    TargetCalls calls_;
    std::shared_ptr<BrokerApp> app_;  // none while the link is lost; called on the call thread only
    MadeApp linkOut_;  // what a link that has not answered makes
    bool importOut_ = false;  // the call out is an import
    bool linkedOnce_ = false;  // a lost link is made again
    bool stopped_ = false;
    bool unwritten_ = false;  // this cycle's lines did not reach the quotes file
    std::string unimported_;  // quotes lines that wait for an import
    std::size_t importedLength_ = 0;  // of unimported_, the lines the import out was given
    std::optional<ArchiveRestore> restore_;  // until today's archived records are imported
};

}  // namespace tickora
