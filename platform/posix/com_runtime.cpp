// The COM runtime subset: GUIDs, apartments (counted per thread) and class
// creation through the in-process class registry.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "platform/posix/class_registry.h"
#include "platform/sync.h"
#include "platform/text_conversion.h"

const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const GUID GUID_NULL = IID_NULL;
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

namespace tickora::platform {
namespace {

struct RegisteredClass {
    CLSID clsid;
    ClassFactory factory;
};

// ProgIDs are registry key names: case does not matter.
struct IgnoringCase {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    }
};

// Classes are registered and created from any thread.
struct ClassRegistry {
    Lock mutex;
    std::map<std::string, RegisteredClass, IgnoringCase> byProgId TICKORA_GUARDED_BY(mutex);
};

ClassRegistry& classRegistry() {
    static ClassRegistry registry;
    return registry;
}

struct Apartment {
    int depth = 0;
    DWORD mode = 0;
};
thread_local Apartment apartment;

}  // namespace

void registerClass(const std::string& progId, const CLSID& clsid, ClassFactory factory) {
    auto& registry = classRegistry();
    LockGuard lock(registry.mutex);
    registry.byProgId[progId] = RegisteredClass{clsid, std::move(factory)};
}

void unregisterClass(const std::string& progId) {
    auto& registry = classRegistry();
    LockGuard lock(registry.mutex);
    registry.byProgId.erase(progId);
}

int comInitializeDepth() { return apartment.depth; }

}  // namespace tickora::platform

using tickora::platform::classRegistry;

HRESULT CoInitializeEx(void*, DWORD mode) {
    auto& current = tickora::platform::apartment;
    if (current.depth > 0 && current.mode != mode) return RPC_E_CHANGED_MODE;
    current.mode = mode;
    return current.depth++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
    auto& current = tickora::platform::apartment;
    if (current.depth > 0) --current.depth;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
    if (!progId || !clsid) return E_INVALIDARG;
    std::size_t length = 0;
    while (progId[length]) ++length;
    const std::string name = tickora::platform::toNarrow(progId, length);
    auto& registry = classRegistry();
    tickora::platform::LockGuard lock(registry.mutex);
    const auto found = registry.byProgId.find(name);
    if (found == registry.byProgId.end()) {
        *clsid = GUID_NULL;
        return CO_E_CLASSSTRING;
    }
    *clsid = found->second.clsid;
    return S_OK;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    tickora::platform::ClassFactory factory;
    {
        auto& registry = classRegistry();
        tickora::platform::LockGuard lock(registry.mutex);
        for (const auto& [name, entry] : registry.byProgId) {
            if (IsEqualGUID(entry.clsid, clsid)) factory = entry.factory;
        }
    }
    if (!factory || IsEqualGUID(clsid, GUID_NULL)) return REGDB_E_CLASSNOTREG;
    return factory(riid, object);
}

LCID GetUserDefaultLCID() { return LOCALE_USER_DEFAULT; }
