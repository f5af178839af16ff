#include "servers/win32/local_server.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/com_apartment.h"
#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "platform/win32/registry_key.h"
#include "servers/server_objects.h"

namespace tickora::servers {
namespace {

using CreateFunction = HRESULT (*)(REFIID, void**);

class ClassFactory final : public platform::ComObject<ClassFactory, IClassFactory> {
public:
    explicit ClassFactory(CreateFunction create) : create_(create) {}
    static bool answers(REFIID riid) { return IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory); }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return create_(riid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    CreateFunction create_;
};

std::wstring guidText(const GUID& guid) {
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

std::wstring executablePath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

bool setValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    platform::RegistryKey opened;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, opened.put(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(opened.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) ==
           ERROR_SUCCESS;
}

// Class keys under one root: HKLM\Software\Classes or HKCU\Software\Classes.
bool registerClasses(HKEY root, std::span<const HostedClass> classes) {
    const std::wstring keys = L"Software\\Classes\\";
    const std::wstring server = L"\"" + executablePath() + L"\"";
    for (const HostedClass& hosted : classes) {
        const std::wstring clsid = guidText(hosted.clsid);
        const bool done = setValue(root, keys + hosted.progId, nullptr, hosted.description) &&
                          setValue(root, keys + hosted.progId + L"\\CLSID", nullptr, clsid) &&
                          setValue(root, keys + L"CLSID\\" + clsid, nullptr, hosted.description) &&
                          setValue(root, keys + L"CLSID\\" + clsid + L"\\ProgID", nullptr, hosted.progId) &&
                          setValue(root, keys + L"CLSID\\" + clsid + L"\\LocalServer32", nullptr, server);
        if (!done) return false;
    }
    return true;
}

void unregisterClasses(HKEY root, std::span<const HostedClass> classes) {
    const std::wstring keys = L"Software\\Classes\\";
    for (const HostedClass& hosted : classes) {
        RegDeleteTreeW(root, (keys + hosted.progId).c_str());
        RegDeleteTreeW(root, (keys + L"CLSID\\" + guidText(hosted.clsid)).c_str());
    }
}

int registerServer(std::span<const HostedClass> classes) {
    if (registerClasses(HKEY_LOCAL_MACHINE, classes)) {
        std::printf("Registered for all users\n");
        return 0;
    }
    if (registerClasses(HKEY_CURRENT_USER, classes)) {
        std::printf("Registered for the current user\n");
        return 0;
    }
    std::printf("Registration failed\n");
    return 1;
}

int unregisterServer(std::span<const HostedClass> classes) {
    unregisterClasses(HKEY_LOCAL_MACHINE, classes);
    unregisterClasses(HKEY_CURRENT_USER, classes);
    std::printf("Unregistered\n");
    return 0;
}

// How often the server looks whether it still serves anyone, and how long
// it waits for a first client: COM starts it for one, so a minute without
// any means the client went away before asking.
constexpr std::chrono::milliseconds kServingCheck(200);
constexpr std::chrono::seconds kFirstClientWait(60);

int serve(std::span<const HostedClass> classes) {
    const std::wstring path = executablePath();
    SetCurrentDirectoryW(path.substr(0, path.find_last_of(L"\\/")).c_str());
    const platform::ComApartment apartment(platform::ComApartment::Kind::MultiThreaded);
    std::vector<DWORD> cookies(classes.size());
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const auto factory = platform::ComPtr<ClassFactory>::share(new ClassFactory(classes[i].create));
        CoRegisterClassObject(classes[i].clsid, factory.get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookies[i]);
    }
    using namespace std::chrono;
    const auto started = steady_clock::now();
    bool served = false;
    for (;;) {
        std::this_thread::sleep_for(kServingCheck);
        if (ServerObjects::alive() > 0) served = true;
        const bool done = served ? ServerObjects::serving() == 0 : steady_clock::now() - started > kFirstClientWait;
        if (done) break;
    }
    for (DWORD cookie : cookies) CoRevokeClassObject(cookie);
    return 0;
}

}  // namespace

int runLocalServer(int argc, char** argv, std::span<const HostedClass> classes) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        for (char& c : option) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (option == "/regserver" || option == "-regserver") return registerServer(classes);
        if (option == "/unregserver" || option == "-unregserver") return unregisterServer(classes);
        if (option == "-embedding" || option == "/embedding") return serve(classes);
    }
    std::printf("usage: %s /regserver | /unregserver (COM starts it with -Embedding)\n", argc ? argv[0] : "server");
    return 2;
}

}  // namespace tickora::servers
