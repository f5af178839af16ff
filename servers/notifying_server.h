#pragma once
// An RTD server that produces values on a thread of its own: ServerStart
// starts the thread, each batch of values goes out with one UpdateNotify,
// RefreshData hands over everything produced since the last refresh, and
// ServerTerminate (or a client that has gone away) stops the thread.
// Threads: the client's calls come from any thread, one at a time for
// ServerStart and ServerTerminate; run() is the server's own thread.

#include <chrono>
#include <thread>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/sync.h"
#include "servers/rtd_server_base.h"
#include "servers/topic_values.h"

namespace tickora::servers {

class NotifyingServer : public RtdServerBase {
public:
    HRESULT STDMETHODCALLTYPE ServerStart(IRTDUpdateEvent* callback, LONG* pfRes) override;
    HRESULT STDMETHODCALLTYPE RefreshData(LONG* topicCount, SAFEARRAY** parrayOut) override;
    HRESULT STDMETHODCALLTYPE ServerTerminate() override;

protected:
    explicit NotifyingServer(TopicValues::Keep keep = TopicValues::Keep::EveryValue) : values_(keep) {}
    // Derived classes call stopRunning() in their destructors, before their
    // own members go, since run() uses them.
    ~NotifyingServer() override = default;

    // Called by ServerStart before the thread starts; false refuses the start.
    virtual bool prepare() { return true; }
    // The thread's work; it returns when pause() or deliver() says stop.
    virtual void run() = 0;

    // Waits while running; false when the server is being stopped.
    bool pause(std::chrono::milliseconds duration);
    // Hands the values over as one batch and notifies the client; false
    // when the client has gone away (the server then stops producing).
    bool deliver(std::vector<TopicValues::Pending> values);
    // Waits until the client's refresh has taken every value delivered,
    // and those keepsValues() reports; false when the server is being
    // stopped.
    bool waitUntilTaken();
    // Values a derived class keeps for the next refresh itself, as arrays
    // of its own making.
    virtual bool keepsValues() const TICKORA_REQUIRES(mutex_) { return false; }
    // A refresh the derived class answered itself has taken them: wakes
    // waitUntilTaken().
    void taken();
    // The refresh arrays from now on are laid out N x 2.
    void layTopicsAlongTheFirstDimension() { values_.layTopicsAlongTheFirstDimension(); }
    void stopRunning();

    platform::Lock mutex_;  // guards the derived class's shared state and the two fields below

private:
    platform::Condition changed_;
    bool running_ TICKORA_GUARDED_BY(mutex_) = false;
    platform::ComPtr<IRTDUpdateEvent> callback_ TICKORA_GUARDED_BY(mutex_);
    TopicValues values_;  // locks itself
    std::thread thread_;  // the client's calls' own: started by ServerStart, joined by stopRunning()
};

}  // namespace tickora::servers
