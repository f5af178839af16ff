#pragma once
// The NTDirect output: every record played into NTDirect.dll as calls of
// its own, made on the output's call thread within a bound; the quotes
// file kept empty.

#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "feeder/csv_output.h"
#include "feeder/ntdirect.h"
#include "feeder/quote_sink.h"
#include "feeder/target_calls.h"

namespace tickora {

class NTDirectSink : public QuoteSink {
public:
    // Records whose calls wait for NTDirect.dll to answer; past it further
    // records are dropped and counted.
    static constexpr std::size_t kWaitingPlaysLimit = 250'000;

    // Loads the library on the call thread: raises the text naming what is
    // missing.
    NTDirectSink(const Settings& settings, CallBounds bounds);
    // A library still held is let go on the call thread.
    ~NTDirectSink() override;
    NTDirectSink(const NTDirectSink&) = delete;
    NTDirectSink& operator=(const NTDirectSink&) = delete;

    // Empties the quotes file, as every output does each cycle.
    void beginCycle() override;
    // Takes the record's calls (playBackRecord), made after the bars are
    // let go, so that the update loop never waits for NTDirect.dll. While
    // calls have not answered, the records' calls wait here, at most
    // kWaitingPlaysLimit of them.
    void writeRecord(const QuoteBar& record) override;
    void endRecords() override;
    // The cycle's calls; false when there were none or they did not answer
    // in time.
    bool deliverCycle(int recordsWritten) override;
    const char* lastOutputName() const override { return "last NTDirect call "; }
    void stopping() override { calls_.stopping(); }
    void stop() override;
    bool waitForAnswer(std::chrono::milliseconds timeout) const override { return calls_.waitForAnswer(timeout); }

private:
    using MadeLibrary = std::shared_ptr<std::shared_ptr<NTDirectLib>>;

    std::function<void()> releaseCall();

    const Settings& settings_;
    QuotesFile quotesFile_;
    TargetCalls calls_;
    std::shared_ptr<NTDirectLib> library_;  // called on the call thread only
    MadeLibrary loadOut_;  // what a load that has not answered makes
    std::vector<NTDirectPlay> plays_;  // the calls of the cycle and of those that waited
    std::uint64_t droppedPlays_ = 0;  // since last said
    bool stopped_ = false;
};

}  // namespace tickora
