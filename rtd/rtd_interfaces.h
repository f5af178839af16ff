#pragma once
// The published RTD interfaces: IRtdServer, implemented by the server, and
// IRTDUpdateEvent, implemented by us. Both are dual interfaces deriving
// from IDispatch; the slot order and the IIDs are the published ones.

#include "platform/com.h"

struct IRTDUpdateEvent;

// {EC0E6191-DB51-11D3-8F3E-00C04F3651B8}
inline constexpr IID IID_IRtdServer = {0xEC0E6191, 0xDB51, 0x11D3, {0x8F, 0x3E, 0x00, 0xC0, 0x4F, 0x36, 0x51, 0xB8}};
// {A43788C1-D91B-11D3-8F39-00C04F3651B8}
inline constexpr IID IID_IRTDUpdateEvent = {
    0xA43788C1, 0xD91B, 0x11D3, {0x8F, 0x39, 0x00, 0xC0, 0x4F, 0x36, 0x51, 0xB8}};

struct IRtdServer : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE ServerStart(IRTDUpdateEvent* callback, LONG* pfRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConnectData(LONG topicId, SAFEARRAY** strings, VARIANT_BOOL* getNewValues,
                                                  VARIANT* pvarOut) = 0;
    virtual HRESULT STDMETHODCALLTYPE RefreshData(LONG* topicCount, SAFEARRAY** parrayOut) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisconnectData(LONG topicId) = 0;
    virtual HRESULT STDMETHODCALLTYPE Heartbeat(LONG* pfRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE ServerTerminate() = 0;
};

struct IRTDUpdateEvent : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE UpdateNotify() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HeartbeatInterval(LONG* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_HeartbeatInterval(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
};
