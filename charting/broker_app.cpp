#include "charting/broker_app.h"

#include <chrono>
#include <thread>

#include "base/error_log.h"
#include "base/failure.h"
#include "base/text.h"
#include "platform/automation.h"
#include "platform/peer_gone.h"

namespace tickora {
namespace {

// After loading a database, a moment for the application to settle before
// the first import (the load returns before the database is in use).
constexpr std::chrono::milliseconds kAfterLoadPause(100);

VARIANTARG integerArgument(LONG value) {
    VARIANTARG argument;
    VariantInit(&argument);
    argument.vt = VT_I4;
    argument.lVal = value;
    return argument;
}

// The string stays owned by `text`, which outlives the call.
VARIANTARG textArgument(const platform::OwnedBstr& text) {
    VARIANTARG argument;
    VariantInit(&argument);
    argument.vt = VT_BSTR;
    argument.bstrVal = text.get();
    return argument;
}

}  // namespace

BrokerApp::BrokerApp(std::string formatFile, std::string databasePath, std::string quotesPath)
    : databasePath_(std::move(databasePath)), quotesPath_(std::move(quotesPath)), formatFile_(std::move(formatFile)) {
    CLSID clsid = GUID_NULL;
    const bool installed = SUCCEEDED(CLSIDFromProgID(platform::toOleString(kBrokerProgId).c_str(), &clsid));
    const HRESULT created = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, app_.putVoid());
    if (FAILED(created)) {
        // No application registers the name: most likely a first trial on
        // a PC without it, which the files alone serve.
        throw LinkLost(
            installed ? "Cant Connect to Amibroker" : "Cant Connect to Amibroker" + std::string(kNotInstalledHint),
            created);
    }
    dispidVisible_ = lookUp("Visible");
    dispidSaveDatabase_ = lookUp("SaveDatabase");
    dispidLoadDatabase_ = lookUp("LoadDatabase");
    dispidImport_ = lookUp("Import");
    dispidRefreshAll_ = lookUp("RefreshAll");

    VARIANTARG visible[] = {integerArgument(1)};
    DISPID propertyPut[] = {DISPID_PROPERTYPUT};
    invokeMember(dispidVisible_, DISPATCH_PROPERTYPUT, visible, propertyPut);
    openDatabase();
}

BrokerApp::~BrokerApp() {
    if (!app_) return;
    try {
        invokeMember(dispidSaveDatabase_, DISPATCH_METHOD);
    } catch (const Failure& failure) {
        logError(failure.text());
    }
}

DISPID BrokerApp::lookUp(const char* member) const {
    platform::OleString name = platform::toOleString(member);
    LPOLESTR names[] = {name.data()};
    DISPID dispid = DISPID_UNKNOWN;
    app_->GetIDsOfNames(IID_NULL, names, 1, GetUserDefaultLCID(), &dispid);
    return dispid;
}

void BrokerApp::openDatabase() {
    if (databasePath_.empty()) return;
    invokeMember(dispidSaveDatabase_, DISPATCH_METHOD);
    const platform::OwnedBstr path(databasePath_);
    VARIANTARG arguments[] = {textArgument(path)};
    invokeMember(dispidLoadDatabase_, DISPATCH_METHOD, arguments);
    std::this_thread::sleep_for(kAfterLoadPause);
}

void BrokerApp::importQuotes() {
    const platform::OwnedBstr format(formatFile_);
    const platform::OwnedBstr quotes(quotesPath_);
    // Import(type 0, file, format), last argument first.
    VARIANTARG arguments[] = {textArgument(format), textArgument(quotes), integerArgument(0)};
    invokeMember(dispidImport_, DISPATCH_METHOD, arguments);
}

HRESULT BrokerApp::invokeMember(DISPID dispid, WORD flags, std::span<VARIANTARG> reversedArguments,
                                std::span<DISPID> namedArguments) {
    DISPPARAMS parameters{reversedArguments.data(), namedArguments.data(), static_cast<UINT>(reversedArguments.size()),
                          static_cast<UINT>(namedArguments.size())};
    platform::OwnedVariant result;
    platform::OwnedExcepInfo exception;
    UINT argumentError = 0;
    const HRESULT hr = app_->Invoke(dispid, IID_NULL, GetUserDefaultLCID(), flags, &parameters, result.put(),
                                    exception.put(), &argumentError);
    if (FAILED(hr)) {
        Text text("Dispatch Failed - ");
        text << dispid;
        if (platform::meansPeerGone(hr)) throw LinkLost(text, hr);
        throw Failure(text);
    }
    return hr;
}

}  // namespace tickora
