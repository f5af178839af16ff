#include "rtd/callback_impl.h"

#include <cstdint>

#include "base/failure.h"
#include "base/text.h"
#include "platform/process_identity.h"

namespace tickora {

// No system event answers to the name here, so the code is the one the
// system gives for a name that is not found.
inline constexpr unsigned long kEventNotFound = 2;

std::string rtdUpdateEventName(const void* owner) {
    return (Text(kRtdUpdateEventName) << "-" << platform::processId() << "-" << reinterpret_cast<std::uintptr_t>(owner))
        .str();
}

CallbackImpl::CallbackImpl(const std::string& eventName) : updateEvent_(platform::Event::openExisting(eventName)) {
    if (!updateEvent_) throw Failure(Text("RTD_UPDATE Open error - ") << kEventNotFound);
}

platform::ComPtr<CallbackImpl> createUpdateSink(const std::string& eventName) {
    return platform::ComPtr<CallbackImpl>::share(new CallbackImpl(eventName));
}

HRESULT CallbackImpl::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

// No type library is installed for the sink, so the late-bound slots report
// the failed look-up; servers call the slots below directly.
HRESULT CallbackImpl::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (index != 0) return DISP_E_BADINDEX;
    if (!info) return E_POINTER;
    *info = nullptr;
    return TYPE_E_LIBNOTREGISTERED;
}

HRESULT CallbackImpl::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return TYPE_E_LIBNOTREGISTERED; }

HRESULT CallbackImpl::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return TYPE_E_LIBNOTREGISTERED;
}

HRESULT CallbackImpl::UpdateNotify() {
    if (updateEvent_) updateEvent_.set();
    return S_OK;
}

HRESULT CallbackImpl::get_HeartbeatInterval(LONG* value) {
    if (!value) return E_POINTER;
    *value = -1;
    return S_OK;
}

HRESULT CallbackImpl::put_HeartbeatInterval(LONG) { return S_OK; }

HRESULT CallbackImpl::Disconnect() { return S_OK; }

}  // namespace tickora
