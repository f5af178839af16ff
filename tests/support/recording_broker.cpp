#include "tests/support/recording_broker.h"

#include "base/text.h"
#include "charting/broker_app.h"
#include "platform/automation.h"
#include "platform/posix/class_registry.h"
#include "quotes/value_conversion.h"

namespace tickora::testing {
namespace {

const std::map<std::string, DISPID>& members() {
    static const std::map<std::string, DISPID> byName = {
        {"Visible", RecordingBroker::kVisible},           {"SaveDatabase", RecordingBroker::kSaveDatabase},
        {"LoadDatabase", RecordingBroker::kLoadDatabase}, {"Import", RecordingBroker::kImport},
        {"RefreshAll", RecordingBroker::kRefreshAll},
    };
    return byName;
}

std::string describe(const VARIANT& value) {
    switch (value.vt) {
        case VT_I4: return Text("I4 ") << value.lVal;
        case VT_BSTR: return "BSTR " + toText(value);
        default: return Text("vt ") << value.vt;
    }
}

std::string flagsText(WORD flags) {
    if (flags == DISPATCH_METHOD) return "method";
    if (flags == DISPATCH_PROPERTYPUT) return "put";
    return Text("flags ") << flags;
}

}  // namespace

platform::ComPtr<RecordingBroker> RecordingBroker::make() {
    return platform::ComPtr<RecordingBroker>::share(new RecordingBroker());
}

HRESULT RecordingBroker::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    for (UINT i = 0; i < count; ++i) {
        std::size_t length = 0;
        while (names[i][length]) ++length;
        const auto found = members().find(platform::toNarrow(names[i], length));
        ids[i] = found == members().end() ? DISPID_UNKNOWN : found->second;
    }
    return S_OK;
}

HRESULT RecordingBroker::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                UINT*) {
    if (result) VariantInit(result);
    std::string name = "unknown";
    for (const auto& [member, dispid] : members()) {
        if (dispid == id) name = member;
    }
    Text call;
    call << name << " " << flagsText(flags);
    for (UINT i = params->cArgs; i-- > 0;)
        call << (i + 1 == params->cArgs ? " [" : ", ") << describe(params->rgvarg[i]);
    if (params->cArgs) call << "]";
    for (UINT i = 0; i < params->cNamedArgs; ++i) call << " named " << params->rgdispidNamedArgs[i];
    platform::LockGuard lock(mutex_);
    calls_.push_back(call.str());
    while (held_.contains(name)) letGo_.wait(mutex_);
    const auto failing = failing_.find(name);
    return failing == failing_.end() ? S_OK : failing->second;
}

RegisteredBroker::RegisteredBroker(platform::ComPtr<RecordingBroker> broker) {
    const CLSID brokerClass = {0x22222222, 0x3333, 0x4444, {0x55, 0x55, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66}};
    platform::registerClass(kBrokerProgId, brokerClass,
                            [broker](REFIID riid, void** object) { return broker->QueryInterface(riid, object); });
}

RegisteredBroker::~RegisteredBroker() { platform::unregisterClass(kBrokerProgId); }

}  // namespace tickora::testing
