#pragma once
// The scrips' archive files, kept open across cycles: a cycle appends each
// scrip's lines with one write and flushes them, so that every line handed
// over is on disk as soon as the cycle ends, without an open and a close
// per scrip and cycle. Before each write the path is looked at once: a file
// that is no longer the one held (deleted, renamed away, replaced, by a
// file of the same size too) or whose size is not what was written (cut by
// another program) is opened again.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_identity.h"
#include "platform/filesystem.h"

namespace tickora {

class ArchiveFiles {
public:
    // Open files at most: the platform's budget, read from the process's
    // limits. Archives beyond are opened and closed for each write. When an
    // open still fails for want of descriptors (other files of the program,
    // or the system's own limit), the archives held open are closed, the
    // open is tried again, and from then on half as many are kept.
    explicit ArchiveFiles(std::size_t openLimit = platform::openFileBudget()) : openLimit_(openLimit) {}

    // Appends whole lines and flushes them. Raises "Error opening file - "
    // (a FileInUse when another program holds the file) or, when the file
    // took only part of them (a full disk), cuts it back to its earlier
    // lines and raises "Error writing file - ", with the path.
    void append(const std::string& path, std::string_view lines);
    std::size_t openCount() const { return open_.size(); }

private:
    struct OpenFile {
        std::ofstream stream;
        platform::FileIdentity identity;  // the file the stream writes
        std::uintmax_t size = 0;  // what the file holds of whole lines
    };
    // The file held open for the path, or `scratch` made for this write.
    OpenFile& open(const std::string& path, std::optional<OpenFile>& scratch);
    // Closes every archive held open but `keep`; returns how many it closed.
    std::size_t closeAllBut(const std::string& keep);

    std::size_t openLimit_;
    std::map<std::string, OpenFile> open_;
};

}  // namespace tickora
