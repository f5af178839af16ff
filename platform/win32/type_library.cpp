#include "platform/type_library.h"

#include "platform/com_ptr.h"
#include "platform/win32/registry_key.h"

#include <string>

namespace tickora::platform {
namespace {

bool interfaceRegistered(const IID& interfaceId) {
    wchar_t guid[40] = {};
    StringFromGUID2(interfaceId, guid, 40);
    RegistryKey key;
    const std::wstring name = std::wstring(L"Interface\\") + guid + L"\\TypeLib";
    return RegOpenKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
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
    if (interfaceRegistered(interfaceId)) return;
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    ComPtr<ITypeLib> library;
    if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, library.put()))) return;  // none embedded
    if (FAILED(RegisterTypeLib(library.get(), path, nullptr))) registerForUser(library.get(), path);
}

}  // namespace tickora::platform
