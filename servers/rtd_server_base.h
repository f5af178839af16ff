#pragma once
// What every RTD server class here shares: reference counting,
// QueryInterface for IUnknown, IDispatch and IRtdServer, and the late-bound
// slots, which no client of ours uses.

#include "rtd/rtd_interfaces.h"

#include <atomic>

namespace tickora::servers {

class RtdServerBase : public IRtdServer {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IRtdServer)) {
            *object = static_cast<IRtdServer*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG remaining = --references_;
        if (remaining == 0) delete this;
        return static_cast<ULONG>(remaining);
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
        auto* server = new (std::nothrow) Server();
        if (!server) return E_OUTOFMEMORY;
        server->AddRef();
        const HRESULT hr = server->QueryInterface(riid, object);
        server->Release();
        return hr;
    }

protected:
    virtual ~RtdServerBase() = default;

private:
    std::atomic<LONG> references_{0};
};

}  // namespace tickora::servers
