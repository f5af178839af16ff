#pragma once
// An RTD server whose next refresh hands over one given array (or fails
// with a given code); every other call succeeds. For benchmarks and fuzzing.

#include "servers/rtd_server_base.h"

namespace tickora::testing {

class OneArrayServer : public servers::RtdServerBase {
public:
    SAFEARRAY* next = nullptr;  // handed over by the next refresh
    HRESULT refreshResult = S_OK;
    LONG reportedCount = 0;

    HRESULT STDMETHODCALLTYPE ServerStart(IRTDUpdateEvent*, LONG* pfRes) override {
        if (pfRes) *pfRes = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConnectData(LONG, SAFEARRAY**, VARIANT_BOOL*, VARIANT*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RefreshData(LONG* count, SAFEARRAY** array) override {
        *count = reportedCount;
        *array = next;
        next = nullptr;
        return refreshResult;
    }
    HRESULT STDMETHODCALLTYPE DisconnectData(LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ServerTerminate() override { return S_OK; }
};

}  // namespace tickora::testing
