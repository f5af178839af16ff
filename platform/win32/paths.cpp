#include "platform/paths.h"

#include <windows.h>
#include <algorithm>
#include <vector>

namespace tickora::platform {
namespace {

// The path in the ANSI code page, which every narrow file function uses;
// empty when the code page cannot hold every letter of it exactly.
std::string exactAnsi(const std::wstring& wide) {
    if (wide.empty()) return {};
    // A UTF-8 code page holds every letter, and takes neither flags nor a
    // default character.
    const UINT codePage = GetACP();
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    BOOL* const lossyOut = utf8 ? nullptr : &lossy;
    const int size = static_cast<int>(wide.size());
    const int bytes = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, lossyOut);
    if (bytes <= 0 || lossy) return {};
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), size, narrow.data(), bytes, nullptr, lossyOut);
    return lossy ? std::string() : narrow;
}

// A folder in narrow text: its name when the code page holds it, else its
// short name (which is plain ASCII where the volume keeps short names).
std::string narrowFolder(std::wstring folder) {
    if (folder.empty()) return {};
    if (folder.back() != L'\\' && folder.back() != L'/') folder.push_back(L'\\');
    if (std::string exact = exactAnsi(folder); !exact.empty()) return exact;
    const DWORD length = GetShortPathNameW(folder.c_str(), nullptr, 0);
    if (length == 0) return {};
    std::wstring shortName(length, L'\0');
    const DWORD written = GetShortPathNameW(folder.c_str(), shortName.data(), length);
    if (written == 0 || written >= length) return {};
    shortName.resize(written);
    return exactAnsi(shortName);
}

}  // namespace

std::string programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // cut short
    }
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return {};
    path.resize(separator + 1);
    return narrowFolder(path);
}

std::string workingFolder() {
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0) return {};
    std::wstring path(length, L'\0');
    const DWORD written = GetCurrentDirectoryW(length, path.data());
    if (written == 0 || written >= length) return {};
    path.resize(written);
    return narrowFolder(path);
}

bool isExistingFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool isExistingFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isAbsolutePath(std::string_view path) {
    if (path.starts_with('\\') || path.starts_with('/')) return true;
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return path.size() >= 2 && isLetter(path[0]) && path[1] == ':';
}

std::string nativeSeparators(std::string path) { return path; }

// A double-byte code page's second byte may be a backslash: the scan
// steps over each letter whole.
std::string folderPart(const std::string& path) {
    std::size_t end = 0;
    for (std::size_t at = 0; at < path.size(); ++at) {
        const char c = path[at];
        if (c == '\\' || c == '/' || c == ':') {
            end = at + 1;
        } else if (IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(c)) && at + 1 < path.size()) {
            ++at;
        }
    }
    return path.substr(0, end);
}

// folderPart sees a trailing backslash only where it is one, not the
// second byte of a double-byte letter.
std::string asFolder(std::string path) {
    if (path.empty() || folderPart(path).size() == path.size()) return path;
    path.push_back('\\');
    return path;
}

// NTFS tells names apart by their upper case; a double-byte letter is
// taken whole, as folderPart takes it.
std::string comparablePath(const std::string& path) {
    const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    std::size_t at = 0;
    std::string key;
    const bool drive = path.size() >= 2 && isLetter(path[0]) && path[1] == ':';
    if (drive) {
        key = path.substr(0, 2);
        at = 2;
    }
    std::size_t separators = 0;
    for (; at < path.size() && isSeparator(path[at]); ++at) ++separators;
    const bool rooted = separators > 0;
    // "\\server\share" keeps its two; after a drive, or alone, one.
    key.append(drive ? std::min<std::size_t>(separators, 1) : std::min<std::size_t>(separators, 2), '\\');

    std::vector<std::string> names;
    std::string name;
    const auto endName = [&] {
        if (name != "." && name != "..") {
            while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
        }
        if (name == ".." && !names.empty() && names.back() != "..") {
            names.pop_back();
        } else if (!name.empty() && name != "." && (name != ".." || !rooted)) {  // "\.." is "\"
            names.push_back(name);
        }
        name.clear();
    };
    for (; at < path.size(); ++at) {
        const char c = path[at];
        if (isSeparator(c)) {
            endName();
            continue;
        }
        name.push_back(c);
        if (IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(c)) && at + 1 < path.size()) name.push_back(path[++at]);
    }
    endName();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) key.push_back('\\');
        key.append(names[i]);
    }
    if (!key.empty()) CharUpperBuffA(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

}  // namespace tickora::platform
