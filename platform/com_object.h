#pragma once
// The IUnknown part of a COM object of ours: a reference count changed only
// atomically, destruction at the last Release, and QueryInterface for the
// interfaces that Derived::answers(riid) accepts.

#include <atomic>
#include <new>
#include <utility>

#include "platform/com.h"

namespace tickora::platform {

template <typename Derived, typename Interface>
class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (Derived::answers(riid)) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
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

    LONG references() const { return references_.load(); }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    std::atomic<LONG> references_{0};
};

// A new object answering the interface asked for, as a class factory's
// CreateInstance makes one; the caller holds the only reference.
template <typename Object, typename... Arguments>
HRESULT createObject(REFIID riid, void** object, Arguments&&... arguments) {
    auto* created = new (std::nothrow) Object(std::forward<Arguments>(arguments)...);
    if (!created) return E_OUTOFMEMORY;
    created->AddRef();
    const HRESULT hr = created->QueryInterface(riid, object);
    created->Release();
    return hr;
}

}  // namespace tickora::platform
