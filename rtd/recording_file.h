#pragma once
// One day file of a recording, kept open for appending. Each batch's text
// goes out with one write; a write the system stops part-way (a kill, a
// crash, a full disk) leaves a torn batch at the end, which the next open
// cuts away, so the file always ends at a whole batch when it is appended
// to. The path is looked at before each write: a file deleted, renamed
// away or replaced is noticed, and the path is opened again.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/file_identity.h"

namespace tickora {

class RecordingFile {
public:
    RecordingFile() = default;
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Appends the text to the file at the path, opening it first when it is
    // not the open one. False when the file cannot be opened or written (it
    // is then closed, at its last whole batch).
    bool append(const std::string& path, std::string_view text);
    void close();

private:
    bool open(const std::string& path);
    // Notices a path that no longer names the open file; false when the
    // open file can take the next write.
    bool lostTheFile();

    std::FILE* file_ = nullptr;
    std::string path_;
    platform::FileIdentity identity_;
    std::uint64_t wholeSize_ = 0;  // the file's size up to its last whole batch
};

}  // namespace tickora
