#pragma once
// An output of the feeder: what each cycle's records become. The feeder
// drives every sink through the same steps of a cycle; a new output is a
// class of its own and one line in makeQuoteSinks (quote_sinks.h).

#include <chrono>
#include <string_view>

#include "base/output_backlog.h"
#include "quotes/quote_bar.h"

namespace tickora {

// Feeder thread only.
class QuoteSink {
public:
    virtual ~QuoteSink() = default;

    // The cycle begins: a late answer of the output's target is taken. A
    // FileInUse raised here leaves every record waiting for the next cycle.
    virtual void beginCycle() = 0;
    // One record that the bar tables hand out, with their lock held: no call
    // that may wait. The record is the tables' own and every output sees it
    // as it is: an output that completes it does so in a copy of its own.
    // Its `scrip` indexes the settings' scrips. A record that the output
    // cannot pass on yet waits in the output's own bounded backlog, so that
    // an output that is held holds up nobody else.
    virtual void writeRecord(const QuoteBar& record) = 0;
    // The lines the cycle's records made so far, which the archives take
    // (each scrip's after its records); empty when the output makes none.
    virtual std::string_view cycleLines() const { return {}; }
    // The records are all written, the bars let go. A FileInUse raised
    // here is reported; the output's lines of the cycle stay its own.
    virtual void endRecords() {}
    // Delivers the cycle; true when the output went out. A lost charting
    // application heals: false, and the link is made again at a later
    // cycle; a target that does not answer in time is waited for at later
    // cycles. Whatever cannot heal raises a Failure, which ends the run.
    virtual bool deliverCycle(int recordsWritten) = 0;
    // Whether the cycle's lines go to the scrips' archives.
    virtual bool archives() const { return false; }
    // What the status line calls the last delivery, with its space.
    virtual const char* lastOutputName() const = 0;
    // An output that writes on a thread of its own: what waits for it, and
    // the status line's mark while it is behind ("store behind"). Empty for
    // one that writes within the cycle.
    virtual Backlog backlog() const { return {}; }
    virtual std::string_view behindMark() const { return {}; }

    // The stop has been asked for: the last cycle's calls share its bound.
    virtual void stopping() {}
    // Lets go of the target (the database saved where the charting
    // application still answers), within the stop's bound.
    virtual void stop() {}
    // Waits at most `timeout` for a call into the target that did not
    // answer in time; true when none is out.
    virtual bool waitForAnswer(std::chrono::milliseconds) const { return true; }
};

}  // namespace tickora
