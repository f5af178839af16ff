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

// Called on the feeder thread as its last act, after "Velquor Thread
// Stopped": with true after a failure (logged already), so that its owner
// can end the run.
using FeederEndHandler = std::function<void(bool failed)>;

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

// The thread's procedure: start, the wait loop, a last cycle, stop. A
// failure is logged and the thread stops; `onEnd` is called last.
void FeederThread(Worker& worker, const FeederEndHandler& onEnd);

}  // namespace tickora
