#pragma once
// Calls into an outside component (the charting application, NTDirect.dll)
// made on a thread of their own, one at a time and in the order posted, so
// that their caller can wait for each within a bound: a component that
// never returns holds up that thread only, never the feeder or the stop.
//
// No thread is ever killed. A call that never returns keeps the thread,
// and the calls queued behind it, for the rest of the process; so a call
// carries everything it uses (shared, or copied) and never reaches into
// the caller's state, which may be gone by the time it runs.

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/sync.h"

namespace tickora {

class CallThread {
public:
    // A posted call, as its caller sees it.
    class Call {
    public:
        // True once the call has returned; waits at most `timeout`.
        bool waitFor(std::chrono::milliseconds timeout) const { return outcome_->returned.waitFor(timeout); }
        bool returned() const { return outcome_->returned.isSet(); }
        // After it has returned: raises what the call raised, if anything.
        void rethrow() const {
            if (outcome_->failure) std::rethrow_exception(outcome_->failure);
        }

    private:
        friend class CallThread;
        struct Outcome {
            platform::Event returned = platform::Event::create(platform::Event::Reset::Manual, false);
            std::exception_ptr failure;  // written before `returned` is set
        };
        std::shared_ptr<Outcome> outcome_ = std::make_shared<Outcome>();
    };

    // `name`: the thread's, as the system shows it (thread_name.h).
    explicit CallThread(const std::string& name);
    // The thread ends once it has made the calls posted; nobody waits for it.
    ~CallThread();
    CallThread(const CallThread&) = delete;
    CallThread& operator=(const CallThread&) = delete;

    // Queues the call behind those posted before. The call's own copy of
    // what it holds is released on the thread, right after it ran.
    Call post(std::function<void()> call);

private:
    struct Queue;
    std::shared_ptr<Queue> queue_;
};

}  // namespace tickora
