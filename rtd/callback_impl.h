#pragma once
// The update sink that the RTD server calls when it has new values. Its one
// task is to signal the auto-reset update event that its update loop made.

#include <string>

#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "platform/sync.h"
#include "rtd/rtd_interfaces.h"

namespace tickora {

inline constexpr const char* kRtdUpdateEventName = "RTD_UPDATE";

// The name of the update event of one update loop: "RTD_UPDATE", the
// process id and the loop's own token. A named event is shared by every
// program of the login that opens the name: two Tickoras on one PC (a desk
// feed's publisher and its reader, or one charting and one NTDirect) would
// wake each other's loops, and a notification taken by the wrong loop
// leaves values waiting at the server until the next one.
std::string rtdUpdateEventName(const void* owner);

// Called on threads of the server's choosing; nothing in it changes after
// construction, so it takes no lock.
class CallbackImpl final : public platform::ComObject<CallbackImpl, IRTDUpdateEvent> {
public:
    static bool answers(REFIID riid) {
        return IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
               IsEqualIID(riid, IID_IRTDUpdateEvent);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argumentError) override;

    HRESULT STDMETHODCALLTYPE UpdateNotify() override;
    HRESULT STDMETHODCALLTYPE get_HeartbeatInterval(LONG* value) override;
    HRESULT STDMETHODCALLTYPE put_HeartbeatInterval(LONG value) override;
    HRESULT STDMETHODCALLTYPE Disconnect() override;

private:
    friend platform::ComPtr<CallbackImpl> createUpdateSink(const std::string& eventName);
    explicit CallbackImpl(const std::string& eventName);  // opens the event; raises a Failure when it cannot

    const platform::Event updateEvent_;
};

// A new sink of the update event named `eventName`, held by the owner
// returned. Without the event it raises a Failure that says so
// ("RTD_UPDATE Open error - 2").
platform::ComPtr<CallbackImpl> createUpdateSink(const std::string& eventName = kRtdUpdateEventName);

}  // namespace tickora
