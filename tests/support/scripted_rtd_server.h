#pragma once
// An IRtdServer that a test scripts: it answers refreshes with crafted
// arrays (any dimensions, bounds, element types, duplicates), can fail any
// call, and records every call in order.

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/com_ptr.h"
#include "platform/sync.h"
#include "servers/rtd_server_base.h"

namespace tickora::testing {

platform::OwnedVariant i4(LONG value);
platform::OwnedVariant r8(double value);
platform::OwnedVariant str(const std::string& text);
platform::OwnedVariant null();

// A 2 x n array of VARIANTs: row 0 ids, row 1 values; lower bounds as given.
SAFEARRAY* refreshArray(std::vector<std::pair<platform::OwnedVariant, platform::OwnedVariant>> columns,
                        LONG rowLowerBound = 0, LONG columnLowerBound = 0);
// The same laid out n x 2, as some servers send it: the topics along the
// first dimension (two topics make a 2 x 2 array).
SAFEARRAY* transposedRefreshArray(std::vector<std::pair<platform::OwnedVariant, platform::OwnedVariant>> columns);
// The same, with the ids as 32-bit integers.
SAFEARRAY* refreshArray(std::vector<std::pair<LONG, platform::OwnedVariant>> columns);
SAFEARRAY* transposedRefreshArray(std::vector<std::pair<LONG, platform::OwnedVariant>> columns);

class ScriptedRtdServer : public servers::RtdServerBase {
public:
    struct Refresh {
        HRESULT hr = S_OK;
        SAFEARRAY* array = nullptr;  // handed to the caller
        LONG reportedCount = 0;
    };

    static platform::ComPtr<ScriptedRtdServer> make();

    // Answers, in order; after the last one a refresh returns an empty
    // array.
    void queueRefresh(SAFEARRAY* array, HRESULT hr = S_OK, LONG reportedCount = 0);
    // ServerStart leaves pfRes at 0 this many times before it succeeds.
    void failStarts(int times) {
        platform::LockGuard lock(mutex_);
        failedStarts_ = times;
    }
    void failConnect(LONG topicId, HRESULT hr = E_FAIL) {
        platform::LockGuard lock(mutex_);
        failingConnects_.insert(topicId);
        connectFailure_ = hr;
    }
    void failDisconnect(LONG topicId) {
        platform::LockGuard lock(mutex_);
        failingDisconnects_.insert(topicId);
    }
    void failTerminate() {
        platform::LockGuard lock(mutex_);
        terminateFails_ = true;
    }
    // Heartbeat's answer from now on (1 and S_OK at first).
    void answerHeartbeat(HRESULT hr, LONG alive) {
        platform::LockGuard lock(mutex_);
        heartbeatResult_ = hr;
        heartbeatAlive_ = alive;
    }
    // The server's process is gone: from now on every call fails with `hr`
    // (RPC_E_DISCONNECTED, RPC_S_SERVER_UNAVAILABLE...) and is still
    // recorded.
    void goAway(HRESULT hr) {
        platform::LockGuard lock(mutex_);
        gone_ = hr;
    }
    // Every refresh waits until the gate is set before it answers.
    void holdRefreshesUntil(platform::Event gate) {
        platform::LockGuard lock(mutex_);
        gate_ = std::move(gate);
    }

    std::vector<std::string> calls() const;
    int refreshCalls() const;
    IRTDUpdateEvent* callback() const {
        platform::LockGuard lock(mutex_);
        return callback_.get();
    }
    // The strings of each ConnectData, "|"-joined, in call order.
    std::vector<std::string> connectedStrings() const;

    HRESULT STDMETHODCALLTYPE ServerStart(IRTDUpdateEvent* callback, LONG* pfRes) override;
    HRESULT STDMETHODCALLTYPE ConnectData(LONG topicId, SAFEARRAY** strings, VARIANT_BOOL* getNewValues,
                                          VARIANT* pvarOut) override;
    HRESULT STDMETHODCALLTYPE RefreshData(LONG* topicCount, SAFEARRAY** parrayOut) override;
    HRESULT STDMETHODCALLTYPE DisconnectData(LONG topicId) override;
    HRESULT STDMETHODCALLTYPE Heartbeat(LONG* pfRes) override;
    HRESULT STDMETHODCALLTYPE ServerTerminate() override;

protected:
    ~ScriptedRtdServer() override;

private:
    void record(const std::string& call);

    // The test's thread scripts and reads; the client calls from its own.
    mutable platform::Lock mutex_;
    std::vector<std::string> calls_ TICKORA_GUARDED_BY(mutex_);
    std::vector<std::string> connectedStrings_ TICKORA_GUARDED_BY(mutex_);
    std::deque<Refresh> refreshes_ TICKORA_GUARDED_BY(mutex_);
    int refreshCalls_ TICKORA_GUARDED_BY(mutex_) = 0;
    int failedStarts_ TICKORA_GUARDED_BY(mutex_) = 0;
    std::set<LONG> failingConnects_ TICKORA_GUARDED_BY(mutex_);
    HRESULT connectFailure_ TICKORA_GUARDED_BY(mutex_) = E_FAIL;
    std::set<LONG> failingDisconnects_ TICKORA_GUARDED_BY(mutex_);
    bool terminateFails_ TICKORA_GUARDED_BY(mutex_) = false;
    HRESULT heartbeatResult_ TICKORA_GUARDED_BY(mutex_) = S_OK;
    LONG heartbeatAlive_ TICKORA_GUARDED_BY(mutex_) = 1;
    HRESULT gone_ TICKORA_GUARDED_BY(mutex_) = S_OK;
    platform::ComPtr<IRTDUpdateEvent> callback_ TICKORA_GUARDED_BY(mutex_);
    platform::Event gate_ TICKORA_GUARDED_BY(mutex_);
};

// Registers the server under a ProgID while it lives.
class RegisteredServer {
public:
    RegisteredServer(const std::string& progId, platform::ComPtr<ScriptedRtdServer> server);
    ~RegisteredServer();

private:
    std::string progId_;
};

}  // namespace tickora::testing
