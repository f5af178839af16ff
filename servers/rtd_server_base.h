#pragma once
// What every RTD server class here shares: reference counting,
// QueryInterface for IUnknown, IDispatch and IRtdServer, and the late-bound
// slots, which no client of ours uses.

#include <atomic>
#include <new>

#include "platform/com_object.h"
#include "rtd/rtd_interfaces.h"
#include "servers/server_objects.h"

namespace tickora::servers {

class RtdServerBase : public platform::ComObject<RtdServerBase, IRtdServer> {
public:
    static bool answers(REFIID riid) {
        return IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IRtdServer);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Heartbeat(LONG* pfRes) override {
        if (!pfRes) return E_POINTER;
        *pfRes = 1;
        return S_OK;
    }

    // A new object answering the interface asked for, as a class factory
    // creates one.
    template <typename Server>
    static HRESULT create(REFIID riid, void** object) {
        return platform::createObject<Server>(riid, object);
    }

protected:
    RtdServerBase() { ServerObjects::created(); }
    ~RtdServerBase() override { ServerObjects::destroyed(abandoned_.load()); }

    // The client is gone: this object will never be used again.
    void markAbandoned() {
        if (!abandoned_.exchange(true)) ServerObjects::abandoned();
    }

private:
    std::atomic<bool> abandoned_{false};
};

}  // namespace tickora::servers
