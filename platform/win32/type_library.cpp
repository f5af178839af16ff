#include "platform/type_library.h"

#include <cwchar>
#include <string>

#include "platform/com_ptr.h"
#include "platform/win32/registry_key.h"

namespace tickora::platform {
namespace {

std::wstring stringValue(HKEY key, const wchar_t* name) {
    wchar_t value[64] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return {};
    }
    return value;
}

// Registered is not enough: the registration must name a type library that
// loads (a registration made by a tickora.exe that was moved does not).
bool interfaceMarshals(const IID& interfaceId) {
    wchar_t guid[40] = {};
    StringFromGUID2(interfaceId, guid, 40);
    RegistryKey key;
    const std::wstring name = std::wstring(L"Interface\\") + guid + L"\\TypeLib";
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
    GUID libraryId = GUID_NULL;
    std::wstring libraryText = stringValue(key.get(), nullptr);
    if (libraryText.empty() || FAILED(CLSIDFromString(libraryText.data(), &libraryId))) return false;
    const std::wstring version = stringValue(key.get(), L"Version");
    wchar_t* minor = nullptr;
    const auto major = static_cast<WORD>(wcstoul(version.c_str(), &minor, 16));
    const auto minorVersion = static_cast<WORD>(minor && *minor == L'.' ? wcstoul(minor + 1, nullptr, 16) : 0);
    ComPtr<ITypeLib> library;
    return SUCCEEDED(LoadRegTypeLib(libraryId, major, minorVersion, 0, library.put()));
}

// RegisterTypeLibForUser, which some system headers do not declare; oleaut32
// has exported it since Windows Vista.
HRESULT registerForUser(ITypeLib* library, OLECHAR* path) {
    using Function = HRESULT(WINAPI*)(ITypeLib*, OLECHAR*, OLECHAR*);
    const HMODULE oleaut = GetModuleHandleW(L"oleaut32.dll");
    const auto function = reinterpret_cast<Function>(
        reinterpret_cast<void*>(oleaut ? GetProcAddress(oleaut, "RegisterTypeLibForUser") : nullptr));
    return function ? function(library, path, nullptr) : E_NOTIMPL;
}

}  // namespace

void registerEmbeddedTypeLibraryFor(const IID& interfaceId) {
    if (interfaceMarshals(interfaceId)) return;
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    ComPtr<ITypeLib> library;
    if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, library.put()))) return;  // none embedded
    if (FAILED(RegisterTypeLib(library.get(), path, nullptr))) registerForUser(library.get(), path);
}

}  // namespace tickora::platform
