#include "tests/support/scripted_rtd_server.h"

#include <functional>

#include "base/text.h"
#include "platform/posix/class_registry.h"

namespace tickora::testing {

platform::OwnedVariant i4(LONG value) { return platform::OwnedVariant::ofInteger(value); }
platform::OwnedVariant r8(double value) { return platform::OwnedVariant::ofDouble(value); }
platform::OwnedVariant str(const std::string& text) { return platform::OwnedVariant::ofText(text); }

platform::OwnedVariant null() {
    platform::OwnedVariant v;
    v.get().vt = VT_NULL;
    return v;
}

SAFEARRAY* refreshArray(std::vector<std::pair<platform::OwnedVariant, platform::OwnedVariant>> columns,
                        LONG rowLowerBound, LONG columnLowerBound) {
    SAFEARRAYBOUND bounds[] = {{2, rowLowerBound}, {static_cast<ULONG>(columns.size()), columnLowerBound}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    for (LONG i = 0; i < static_cast<LONG>(columns.size()); ++i) {
        LONG id[] = {rowLowerBound, columnLowerBound + i};
        LONG value[] = {rowLowerBound + 1, columnLowerBound + i};
        SafeArrayPutElement(array, id, &columns[i].first);
        SafeArrayPutElement(array, value, &columns[i].second);
    }
    return array;
}

SAFEARRAY* transposedRefreshArray(std::vector<std::pair<platform::OwnedVariant, platform::OwnedVariant>> columns) {
    SAFEARRAYBOUND bounds[] = {{static_cast<ULONG>(columns.size()), 0}, {2, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    for (LONG i = 0; i < static_cast<LONG>(columns.size()); ++i) {
        LONG id[] = {i, 0};
        LONG value[] = {i, 1};
        SafeArrayPutElement(array, id, &columns[i].first);
        SafeArrayPutElement(array, value, &columns[i].second);
    }
    return array;
}

namespace {

std::vector<std::pair<platform::OwnedVariant, platform::OwnedVariant>> withTypedIds(
    std::vector<std::pair<LONG, platform::OwnedVariant>> columns) {
    std::vector<std::pair<platform::OwnedVariant, platform::OwnedVariant>> typed;
    for (auto& [id, value] : columns) typed.emplace_back(i4(id), std::move(value));
    return typed;
}

}  // namespace

SAFEARRAY* refreshArray(std::vector<std::pair<LONG, platform::OwnedVariant>> columns) {
    return refreshArray(withTypedIds(std::move(columns)));
}

SAFEARRAY* transposedRefreshArray(std::vector<std::pair<LONG, platform::OwnedVariant>> columns) {
    return transposedRefreshArray(withTypedIds(std::move(columns)));
}

platform::ComPtr<ScriptedRtdServer> ScriptedRtdServer::make() {
    return platform::ComPtr<ScriptedRtdServer>::share(new ScriptedRtdServer());
}

ScriptedRtdServer::~ScriptedRtdServer() {
    for (auto& refresh : refreshes_) SafeArrayDestroy(refresh.array);
}

void ScriptedRtdServer::queueRefresh(SAFEARRAY* array, HRESULT hr, LONG reportedCount) {
    platform::LockGuard lock(mutex_);
    refreshes_.push_back(Refresh{hr, array, reportedCount});
}

void ScriptedRtdServer::record(const std::string& call) {
    platform::LockGuard lock(mutex_);
    calls_.push_back(call);
}

std::vector<std::string> ScriptedRtdServer::calls() const {
    platform::LockGuard lock(mutex_);
    return calls_;
}

std::vector<std::string> ScriptedRtdServer::connectedStrings() const {
    platform::LockGuard lock(mutex_);
    return connectedStrings_;
}

int ScriptedRtdServer::refreshCalls() const {
    platform::LockGuard lock(mutex_);
    return refreshCalls_;
}

HRESULT ScriptedRtdServer::Heartbeat(LONG* pfRes) {
    record("Heartbeat");
    platform::LockGuard lock(mutex_);
    if (FAILED(gone_)) return gone_;
    *pfRes = heartbeatAlive_;
    return heartbeatResult_;
}

HRESULT ScriptedRtdServer::ServerStart(IRTDUpdateEvent* callback, LONG* pfRes) {
    record("ServerStart");
    platform::LockGuard lock(mutex_);
    if (FAILED(gone_)) return gone_;
    callback_ = platform::ComPtr<IRTDUpdateEvent>::share(callback);
    *pfRes = failedStarts_-- > 0 ? 0 : 1;
    return S_OK;
}

namespace {

// The strings as passed, "MktWatch" included, "|"-joined.
std::string joinedStrings(SAFEARRAY* strings) {
    std::string joined;
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(strings, 1, &lower);
    SafeArrayGetUBound(strings, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        platform::OwnedVariant element;
        SafeArrayGetElement(strings, &i, &element);
        if (i > lower) joined += "|";
        joined += platform::narrowOf(element.get().bstrVal);
    }
    return joined;
}

}  // namespace

HRESULT ScriptedRtdServer::ConnectData(LONG topicId, SAFEARRAY** strings, VARIANT_BOOL* getNewValues, VARIANT* out) {
    record(Text("ConnectData ") << topicId);
    std::string text = joinedStrings(*strings);
    if (*getNewValues != VARIANT_TRUE) text += " (no new values)";
    if (!out || out->vt != VT_EMPTY) text += " (initial value not empty)";
    platform::LockGuard lock(mutex_);
    if (FAILED(gone_)) return gone_;
    connectedStrings_.push_back(text);
    return failingConnects_.count(topicId) ? connectFailure_ : S_OK;
}

HRESULT ScriptedRtdServer::RefreshData(LONG* topicCount, SAFEARRAY** parrayOut) {
    platform::Event gate;
    {
        platform::LockGuard lock(mutex_);
        ++refreshCalls_;
        gate = gate_;
    }
    if (gate) gate.wait();
    platform::LockGuard lock(mutex_);
    if (FAILED(gone_)) return gone_;
    if (refreshes_.empty()) {
        SAFEARRAYBOUND bounds[] = {{2, 0}, {0, 0}};
        *parrayOut = SafeArrayCreate(VT_VARIANT, 2, bounds);
        *topicCount = 0;
        return S_OK;
    }
    Refresh next = refreshes_.front();
    refreshes_.pop_front();
    *topicCount = next.reportedCount;
    if (FAILED(next.hr)) {
        SafeArrayDestroy(next.array);
        return next.hr;
    }
    *parrayOut = next.array;
    return next.hr;
}

HRESULT ScriptedRtdServer::DisconnectData(LONG topicId) {
    record(Text("DisconnectData ") << topicId);
    platform::LockGuard lock(mutex_);
    if (FAILED(gone_)) return gone_;
    return failingDisconnects_.count(topicId) ? E_FAIL : S_OK;
}

HRESULT ScriptedRtdServer::ServerTerminate() {
    record("ServerTerminate");
    platform::ComPtr<IRTDUpdateEvent> callback;
    platform::LockGuard lock(mutex_);
    if (FAILED(gone_)) return gone_;
    callback = std::move(callback_);
    return terminateFails_ ? E_FAIL : S_OK;
}

RegisteredServer::RegisteredServer(const std::string& progId, platform::ComPtr<ScriptedRtdServer> server)
    : progId_(progId) {
    CLSID testClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
    testClass.Data1 = static_cast<std::uint32_t>(std::hash<std::string>()(progId));
    platform::registerClass(progId, testClass,
                            [server](REFIID riid, void** object) { return server->QueryInterface(riid, object); });
}

RegisteredServer::~RegisteredServer() { platform::unregisterClass(progId_); }

}  // namespace tickora::testing
