#pragma once
// The calls of one output into its target (the charting application,
// NTDirect.dll), each waited for within a bound on the output's own call
// thread. A call that does not answer in time stays out: the output goes
// on without it, says "<target> does not answer" once its bound has
// passed, and takes its answer at a later cycle ("<target> answers again").

#include <chrono>
#include <functional>
#include <optional>

#include "feeder/call_thread.h"

namespace tickora {

// How long the feeder waits for a call into an output target before it
// goes on without it, and says so.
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

// Feeder thread only.
class TargetCalls {
public:
    // Takes the answer of a call that came late, at the cycle that sees it.
    using LateAnswer = std::function<void(const CallThread::Call& call)>;

    // `targetName`: "Amibroker", "NTDirect".
    TargetCalls(const char* targetName, CallBounds bounds)
        : targetName_(targetName), bounds_(bounds), thread_(std::string(targetName) + " calls") {}

    const CallBounds& bounds() const { return bounds_; }

    // Posts the call and waits for it within the answer bound (shorter once
    // the stop is near). The call when it answered in time; otherwise none:
    // it is out, said not to answer once `reportAfter` has passed, and
    // `late` takes its answer.
    std::optional<CallThread::Call> make(std::function<void()> call, std::chrono::milliseconds reportAfter,
                                         LateAnswer late);
    // Posts a call that nobody waits for.
    CallThread::Call post(std::function<void()> call) { return thread_.post(std::move(call)); }

    // At each cycle: the late answer of the call that is out, taken as if
    // it had come in time; or, past its bound, the report that it is late.
    void settle();
    bool out() const { return out_.has_value(); }
    // Waits at most `timeout` for the call that is out; true when none is.
    bool waitForAnswer(std::chrono::milliseconds timeout) const;

    // The stop has been asked for: from now on the calls share its bound.
    void stopping() { stopDeadline_ = std::chrono::steady_clock::now() + bounds_.stop; }
    // The stop: posts `release`, which lets go of the target, and waits for
    // it a short while (the database save gets 500 ms at least). The call
    // that is out is given up.
    void release(std::function<void()> release);

private:
    struct Out {
        CallThread::Call call;
        std::chrono::milliseconds reportAfter;
        std::chrono::steady_clock::time_point since;
        LateAnswer late;
        bool reported = false;
    };

    std::chrono::milliseconds answerWait() const;
    void report(Out& late);

    const char* const targetName_;
    const CallBounds bounds_;
    CallThread thread_;
    std::optional<Out> out_;
    std::optional<std::chrono::steady_clock::time_point> stopDeadline_;
};

}  // namespace tickora
