#pragma once
// A charting application that answers every call at once, registered under
// its ProgID in the process: for runs of the feeder that measure or check
// the feeder alone.

#include "charting/broker_app.h"
#include "platform/com_object.h"
#include "platform/posix/class_registry.h"

namespace tickora::testing {

class InstantBroker final : public platform::ComObject<InstantBroker, IDispatch> {
public:
    static bool answers(REFIID) { return true; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return *count = 0, S_OK; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override {
        *ids = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return S_OK;
    }
};

inline void registerInstantBroker() {
    platform::registerClass(kBrokerProgId, CLSID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, [](REFIID riid, void** object) {
        return (new InstantBroker())->QueryInterface(riid, object);
    });
}

}  // namespace tickora::testing
