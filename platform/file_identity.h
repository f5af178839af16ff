#pragma once
// Which file a path names now: lets a writer that keeps a file open notice
// that the path was deleted, renamed away or replaced behind its back.

#include <cstdint>
#include <optional>
#include <string>

namespace tickora::platform {

struct FileIdentity {
    // Device and inode on POSIX; volume serial number and file index on
    // Windows.
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    // A regular file (not a folder, FIFO, device or socket).
    bool regular = false;

    // The same file, whatever its size now.
    friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
        return a.volume == b.volume && a.index == b.index;
    }
    friend bool operator!=(const FileIdentity& a, const FileIdentity& b) { return !(a == b); }
};

// The identity of the file at the path, following links; nullopt when there
// is no such file (or it cannot be looked at).
std::optional<FileIdentity> fileIdentity(const std::string& path);

}  // namespace tickora::platform
