#include "feeder/archive_files.h"

#include <algorithm>
#include <filesystem>

#include "base/failure.h"
#include "feeder/file_in_use.h"

namespace tickora {

ArchiveFiles::OpenFile& ArchiveFiles::open(const std::string& path, std::optional<OpenFile>& scratch) {
    const std::optional<platform::FileIdentity> found = platform::fileIdentity(path);
    const auto known = open_.find(path);
    if (known != open_.end()) {
        // Still the file we hold, as we left it? Otherwise the path is
        // opened again, so that no line goes into a file nobody sees.
        if (found && *found == known->second.identity && found->size == known->second.size) return known->second;
        open_.erase(known);
    }
    if (found && !found->regular) throw Failure("Error opening file - " + path);
    OpenFile& file = open_.size() < openLimit_ ? open_[path] : scratch.emplace();
    file.size = found ? found->size : 0;
    file.stream.open(path, std::ios::out | std::ios::app);
    if (!file.stream.is_open() && platform::openFailedForWantOfFiles()) {
        // Out of descriptors after all: the feed lives on fewer open files.
        const std::size_t closed = closeAllBut(path);
        openLimit_ = std::min(openLimit_, closed / 2);
        file.stream.clear();
        file.stream.open(path, std::ios::out | std::ios::app);
    }
    if (!file.stream.is_open()) {
        open_.erase(path);
        failOpening(path, path);
    }
    // The file the open found or created; looked at again only here.
    if (!scratch) file.identity = platform::fileIdentity(path).value_or(platform::FileIdentity{});
    return file;
}

std::size_t ArchiveFiles::closeAllBut(const std::string& keep) {
    std::size_t closed = 0;
    for (auto it = open_.begin(); it != open_.end();) {
        if (it->first == keep) {
            ++it;
            continue;
        }
        it = open_.erase(it);
        ++closed;
    }
    return closed;
}

void ArchiveFiles::append(const std::string& path, std::string_view lines) {
    std::optional<OpenFile> scratch;  // for an archive beyond the budget only
    OpenFile& file = open(path, scratch);
    file.stream.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    file.stream.flush();
    if (!file.stream.fail()) {
        // Counted rather than asked of the stream (a system call): text mode
        // adds its bytes to every line end.
        const auto lineEnds = static_cast<std::uintmax_t>(std::count(lines.begin(), lines.end(), '\n'));
        file.size += lines.size() + lineEnds * platform::kTextLineEndExtra;
        return;
    }
    // A full disk must not leave half a line behind the archive's earlier
    // lines.
    const std::uintmax_t whole = file.size;
    open_.erase(path);
    if (scratch) scratch->stream.close();
    std::error_code ignored;
    std::filesystem::resize_file(path, whole, ignored);
    throw Failure("Error writing file - " + path);
}

}  // namespace tickora
