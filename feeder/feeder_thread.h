#pragma once
// The feeder thread: on every tick of the refresh timer it writes every
// pending bar out (CSV lines for the charting application, or NTDirect
// calls), rewrites the last-prices file, watches for silence and has the
// charting application import the quotes file. With Client=Files the
// files are all: nothing is imported and no charting application is used.

#include "charting/broker_app.h"
#include "feeder/archive_files.h"
#include "feeder/archive_restore.h"
#include "feeder/call_thread.h"
#include "feeder/file_in_use.h"
#include "feeder/gaps_file.h"
#include "feeder/ntdirect.h"
#include "feeder/status_line.h"
#include "quotes/quote_bar.h"
#include "quotes/worker.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tickora {

// Called on the feeder thread as its last act, after "Velquor Thread
// Stopped": with true after a failure (logged already), so that its owner
// can end the run.
using FeederEndHandler = std::function<void(bool failed)>;

// How long the feeder waits for a call into its output target (the
// charting application or NTDirect.dll) before it goes on without it, and
// says so: "Amibroker does not answer", "NTDirect does not answer". The
// call goes on on the feeder's call thread; its answer, when it comes, is
// taken at a later cycle ("... answers again").
struct CallBounds {
    // An import with its refresh, a cycle's NTDirect calls.
    std::chrono::milliseconds answer{2000};
    // Making the link: starting the charting application takes seconds.
    // The feeder goes on after `answer` all the same; this long passes
    // before the link is said not to answer.
    std::chrono::milliseconds link{30000};
    // From the stop request on, the last cycle's call and the database
    // save share this much (the save has 500 ms at least), well inside the
    // shutdown's wait for the feeder.
    std::chrono::milliseconds stop{2000};
};

class Feeder {
public:
    explicit Feeder(Worker& worker, CallBounds bounds = {});
    // A target still held is destroyed on the call thread.
    ~Feeder();
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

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
    // The stop has been asked for: from now on the calls share its bound.
    void stopping();
    // Waits at most `timeout` for the answer of a call that did not answer
    // in time (the next cycle takes it); true when no call is out.
    bool waitForAnswer(std::chrono::milliseconds timeout) const;
    // Destroys the output target (the database saved where the charting
    // application still answers) and confirms the stop. After this the
    // feeder no longer touches the worker.
    void stop();

    // Past this many bytes of quotes that could not be imported (the
    // charting application away for long), they are dropped with a report;
    // the archives keep every line.
    static constexpr std::size_t kUnimportedLimit = 16 << 20;

private:
    // A target made on the call thread, taken over once the call answered.
    struct MadeTarget {
        std::shared_ptr<BrokerApp> brokerApp;
        std::shared_ptr<NTDirectLib> ntDirect;
    };
    // The call that did not answer within its bound, and what it was for.
    struct Unanswered {
        enum class Kind { Link, Import, Plays };
        Unanswered(Kind kind, CallThread::Call call, std::chrono::milliseconds reportAfter)
            : kind(kind), call(std::move(call)), reportAfter(reportAfter), since(std::chrono::steady_clock::now()) {}
        Kind kind;
        CallThread::Call call;
        std::chrono::milliseconds reportAfter;
        std::chrono::steady_clock::time_point since;
        std::shared_ptr<MadeTarget> made;  // Link
        std::size_t importedLength = 0;    // Import: the quotes lines it was given
        bool reported = false;
    };

    // The record is one of the bar tables' (NTDirect playback may fill in a
    // quantity): barLock is held.
    void writeRecord(const std::string& ticker, QuoteBar& record, std::string& cycleText)
        TICKORA_REQUIRES(worker_.barLock);
    // Makes the output target on the call thread; false while it has not
    // answered, or when a link made again failed.
    bool link();
    // The answer of a link: the target taken over. A link made again that
    // cannot reach the application is a wait; the first one's failure ends
    // the run.
    bool takeLink(const CallThread::Call& call, const MadeTarget& made);
    // Waits for the call within the bound; false when it did not answer,
    // and it is then kept in unanswered_.
    bool answered(Unanswered what);
    std::chrono::milliseconds answerWait() const;
    // At each cycle: the late answer of an unanswered call, taken as if it
    // had come in time; or, past its bound, the report that it is late.
    void settleUnanswered();
    void reportUnanswered(Unanswered& late);
    void adopt(const MadeTarget& made);
    // The cycle's NTDirect calls; false when they did not answer in time.
    bool playRecords();
    // The import of the cycle's quotes file, and the refresh request; false
    // when it did not happen. When the charting application is gone, the
    // link is made again at the next cycle, and the file's lines go with
    // that cycle's import.
    bool importQuotes();
    bool linkLost(const LinkLost& lost);
    void keepUnimported();
    void restoreDone();
    const char* targetName() const { return ntDirectMode() ? "NTDirect" : "Amibroker"; }
    // Hands the target to the call thread, which destroys it.
    CallThread::Call releaseTarget();
    // The scrip's lines of this cycle, after those an archive held by
    // another program could not take yet.
    void archive(std::size_t scrip, std::string_view lines);
    // The gaps closed since the last cycle: said on the console and in the
    // error log, and appended to gaps.csv (after lines that waited for it).
    void reportGaps();

    Worker& worker_;
    const CallBounds bounds_;
    CallThread calls_;
    std::optional<Unanswered> unanswered_;
    bool linked_ = false;  // the target was made once: a lost link is made again
    bool stopped_ = false;
    std::optional<std::chrono::steady_clock::time_point> stopDeadline_;
    std::vector<NTDirectPlay> plays_;  // the cycle's NTDirect calls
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
