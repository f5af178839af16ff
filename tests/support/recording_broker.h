#pragma once
// An automation object standing in for the charting application in tests:
// it records every call (member, call flags, arguments in the application's
// order with their types, named argument ids) and can fail any member.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "platform/sync.h"

namespace tickora::testing {

class RecordingBroker final : public platform::ComObject<RecordingBroker, IDispatch> {
public:
    static bool answers(REFIID riid) { return IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch); }
    static platform::ComPtr<RecordingBroker> make();

    // The member ids it hands out.
    static constexpr DISPID kVisible = 101, kSaveDatabase = 102, kLoadDatabase = 103, kImport = 104, kRefreshAll = 105;

    void failMember(const std::string& name, HRESULT hr = E_FAIL) {
        platform::LockGuard lock(mutex_);
        failing_[name] = hr;
    }
    void healMember(const std::string& name) {
        platform::LockGuard lock(mutex_);
        failing_.erase(name);
    }
    // The member's calls wait (an application that stops answering) until
    // it is let go.
    void holdMember(const std::string& name) {
        platform::LockGuard lock(mutex_);
        held_.insert(name);
    }
    void letGo(const std::string& name) {
        platform::LockGuard lock(mutex_);
        held_.erase(name);
        letGo_.notifyAll();
    }
    std::vector<std::string> calls() const {
        platform::LockGuard lock(mutex_);
        return calls_;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argumentError) override;

private:
    RecordingBroker() = default;

    mutable platform::Lock mutex_;  // the test's thread and the callers'
    std::vector<std::string> calls_ TICKORA_GUARDED_BY(mutex_);
    std::map<std::string, HRESULT> failing_ TICKORA_GUARDED_BY(mutex_);
    std::set<std::string> held_ TICKORA_GUARDED_BY(mutex_);
    platform::Condition letGo_;
};

// Registers a broker as "Broker.Application" while it lives; without one,
// the ProgID is not registered at all.
class RegisteredBroker {
public:
    explicit RegisteredBroker(platform::ComPtr<RecordingBroker> broker);
    ~RegisteredBroker();
};

}  // namespace tickora::testing
