#pragma once
// The feeder thread: on every tick of the refresh timer it writes every
// pending bar out (CSV lines for the charting application, or NTDirect
// calls), rewrites the last-prices file, watches for silence and has the
// charting application import the quotes file.

#include "quotes/quote_bar.h"

#include <functional>
#include <string>

namespace tickora {

struct Worker;

// Called on the feeder thread after a failure has been logged and the
// thread has stopped, so that its owner can end the run.
using FeederFailureHandler = std::function<void()>;

class Feeder {
public:
    explicit Feeder(Worker& worker);

    bool ntDirectMode() const;
    // Creates the output target: NTDirect.dll or the charting application.
    void start();
    // One output cycle.
    void runCycle();
    // Destroys the output target and confirms the stop. After this the
    // feeder no longer touches the worker.
    void stop();

private:
    void writeRecord(const std::string& ticker, QuoteBar& record, std::string& recordText);

    Worker& worker_;
    std::string lastPricesText_;
};

// The thread's procedure: start, the wait loop, stop. A failure is logged,
// the thread stops, and `onFailure` is called.
void FeederThread(Worker& worker, const FeederFailureHandler& onFailure);

}  // namespace tickora
