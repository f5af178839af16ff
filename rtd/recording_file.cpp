#include "rtd/recording_file.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "base/error_log.h"

namespace tickora {
namespace {

// A line that closes a batch, as the replay script reads it: "end" with
// blanks around it, and a carriage return where the file has CRLF line ends.
bool closesABatch(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    return line == "end";
}

// Where the file's last whole batch ends: after its last "end" line with
// its line end; 0 when no batch in it is whole. Only the end of the file is
// read, back to that line.
std::uint64_t endOfWholeBatches(std::ifstream& file, std::uint64_t size) {
    std::vector<char> tail;
    for (std::uint64_t window = 64 * 1024;; window *= 2) {
        const std::uint64_t start = size > window ? size - window : 0;
        tail.resize(static_cast<std::size_t>(size - start));
        file.clear();
        file.seekg(static_cast<std::streamoff>(start));
        if (!file.read(tail.data(), static_cast<std::streamsize>(tail.size())))
            return size;  // unreadable: left as it is
        const std::string_view text(tail.data(), tail.size());
        // Unless the window starts the file, its first line may be partial.
        const std::size_t firstLineEnd = text.find('\n');
        if (start > 0 && firstLineEnd == std::string_view::npos) continue;
        const std::size_t wholeFrom = start == 0 ? 0 : firstLineEnd + 1;
        for (std::size_t lineEnd = text.rfind('\n'); lineEnd != std::string_view::npos;) {
            const std::size_t before = lineEnd == 0 ? std::string_view::npos : text.rfind('\n', lineEnd - 1);
            const std::size_t lineStart = before == std::string_view::npos ? 0 : before + 1;
            if (lineStart < wholeFrom) break;
            if (closesABatch(text.substr(lineStart, lineEnd - lineStart))) return start + lineEnd + 1;
            lineEnd = before;
        }
        if (start == 0) return 0;
    }
}

}  // namespace

RecordingFile::~RecordingFile() { close(); }

void RecordingFile::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool RecordingFile::open(const std::string& path) {
    close();
    path_ = path;
    const auto found = platform::fileIdentity(path);
    // A folder, a pipe or a device is no recording; a pipe would even hold
    // the open itself up until something read from it.
    if (found && !found->regular) return false;
    if (found && found->size > 0) {
        std::ifstream existing(path, std::ios::binary);
        if (!existing) return false;
        const std::uint64_t whole = endOfWholeBatches(existing, found->size);
        existing.close();
        if (whole < found->size) {
            std::error_code error;
            std::filesystem::resize_file(path, whole, error);
            if (error) return false;
            logError("Recording cut back to its last whole batch - " + path);
        }
    }
    file_ = std::fopen(path.c_str(), "ab");
    if (!file_) return false;
    // Each batch's text is its own buffer: it goes out with one write.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    const auto opened = platform::fileIdentity(path);
    if (!opened) {
        close();
        return false;
    }
    identity_ = *opened;
    wholeSize_ = opened->size;
    return true;
}

bool RecordingFile::lostTheFile() {
    const auto now = platform::fileIdentity(path_);
    if (!now || *now != identity_) return true;
    // Cut or grown by another program: the next write goes to the end as
    // it is now, and a failed write cuts back to there.
    wholeSize_ = now->size;
    return false;
}

bool RecordingFile::append(const std::string& path, std::string_view text) {
    bool gone = false;
    if (file_ && path == path_ && lostTheFile()) {
        gone = !platform::fileIdentity(path);
        close();
    }
    if ((!file_ || path != path_) && !open(path)) return false;
    if (gone) logError("Recording goes on in a new file - " + path);
    if (std::fwrite(text.data(), 1, text.size(), file_) == text.size() && std::fflush(file_) == 0) {
        wholeSize_ += text.size();
        return true;
    }
    // A batch cut short would not play: the file goes back to its last
    // whole batch.
    close();
    std::error_code ignored;
    std::filesystem::resize_file(path, wholeSize_, ignored);
    return false;
}

}  // namespace tickora
