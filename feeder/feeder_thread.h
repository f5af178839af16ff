#pragma once
// The feeder thread: on every tick of the refresh timer it writes every
// pending bar out (CSV lines for the charting application, or NTDirect
// calls), rewrites the last-prices file, watches for silence and has the
// charting application import the quotes file. With Client=Files the
// files are all: nothing is imported and no charting application is used.

#include "feeder/archive_files.h"
#include "feeder/archive_restore.h"
#include "feeder/file_in_use.h"
#include "feeder/gaps_file.h"
#include "feeder/status_line.h"
#include "quotes/quote_bar.h"
#include "quotes/worker.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tickora {

// Called on the feeder thread as its last act, after "Velquor Thread
// Stopped": with true after a failure (logged already), so that its owner
// can end the run.
using FeederEndHandler = std::function<void(bool failed)>;

class Feeder {
public:
    explicit Feeder(Worker& worker);

    bool ntDirectMode() const;
    // The quotes file, archives and last prices only.
    bool filesOnlyMode() const;
    // Creates the output target: NTDirect.dll or the charting application
    // (none with files only); with archives, for the charting application,
    // today's archived records are then imported again a part per cycle
    // (the restart fill).
    void start();
    // One output cycle.
    void runCycle();
    // The run stops: the gaps still open end now, and go out with the last
    // cycle.
    void closeGaps();
    // Destroys the output target and confirms the stop. After this the
    // feeder no longer touches the worker.
    void stop();

    // Past this many bytes of quotes that could not be imported (the
    // charting application away for long), they are dropped with a report;
    // the archives keep every line.
    static constexpr std::size_t kUnimportedLimit = 16 << 20;

private:
    // The record is one the bar tables hand out under their lock (NTDirect
    // playback may fill in a quantity).
    void writeRecord(const std::string& ticker, QuoteBar& record, std::string& cycleText);
    // The import of the cycle's quotes file, and the refresh request; false
    // when it did not happen. When the charting application is gone, the
    // link is made again at the next cycle, and the file's lines go with
    // that cycle's import.
    bool importQuotes();
    bool linkAgain();
    void keepUnimported();
    void restoreDone();
    // The scrip's lines of this cycle, after those an archive held by
    // another program could not take yet.
    void archive(std::size_t scrip, std::string_view lines);
    // The gaps closed since the last cycle: said on the console and in the
    // error log, and appended to gaps.csv (after lines that waited for it).
    void reportGaps();

    Worker& worker_;
    std::string lastPricesText_;
    std::string unimported_;  // quotes lines that wait for an import
    std::string cycleText_;   // the quotes lines of the cycle
    struct ArchiveSpan {
        std::size_t scrip, start, length;  // a scrip's lines in cycleText_
    };
    std::vector<ArchiveSpan> archiveSpans_;
    ArchiveFiles archives_;
    std::vector<bool> writtenThisCycle_;  // per scrip, for the status line
    StatusLine status_;
    std::vector<std::string> waitingArchiveLines_;  // per scrip
    HeldFiles heldFiles_;
    GapsFile gapsFile_;
    std::string waitingGapLines_;
    std::size_t gapsToday_;  // in gaps.csv, from this run and the day's earlier ones
    std::optional<ArchiveRestore> restore_;  // until today's archived records are imported
};

// The thread's procedure: start, the wait loop, a last cycle, stop. A
// failure is logged and the thread stops; `onEnd` is called last.
void FeederThread(Worker& worker, const FeederEndHandler& onEnd);

}  // namespace tickora
