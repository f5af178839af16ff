#include "platform/file_identity.h"

#include <windows.h>

#include "platform/text_conversion.h"

namespace tickora::platform {
namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (valid()) CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

std::uint64_t joined(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

}  // namespace

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    // No access rights asked for and every sharing mode allowed: looking at
    // a file must never stand in the way of the program that writes it.
    // Backup semantics let the same call open a folder.
    const FileHandle file(CreateFileW(toOleString(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return std::nullopt;
    FileIdentity identity;
    // A device or a pipe under that name is there, but is no file.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return identity;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information)) return std::nullopt;
    identity.volume = information.dwVolumeSerialNumber;
    identity.index = joined(information.nFileIndexHigh, information.nFileIndexLow);
    identity.size = joined(information.nFileSizeHigh, information.nFileSizeLow);
    identity.regular = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return identity;
}

}  // namespace tickora::platform
