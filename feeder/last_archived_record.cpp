#include "feeder/last_archived_record.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "feeder/archive_reader.h"

namespace tickora {
namespace {

// The last whole line of `tail` (the end of the file), without its line
// end; nothing when `tail` holds no whole line yet.
std::optional<std::string_view> lastWholeLine(std::string_view tail, bool wholeFile) {
    const std::size_t end = tail.rfind('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::size_t before = end == 0 ? std::string_view::npos : tail.rfind('\n', end - 1);
    if (before == std::string_view::npos && !wholeFile) return std::nullopt;
    const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
    std::string_view line = tail.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

std::optional<ArchivedRecord> recordOf(std::string_view line) {
    const auto date = archiveField(line, 1);
    const auto time = archiveField(line, 2);
    if (!date || !time) return std::nullopt;
    return ArchivedRecord{std::string(*date), std::string(*time)};
}

}  // namespace

std::optional<ArchivedRecord> lastArchivedRecord(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return std::nullopt;
    const std::streamoff size = file.tellg();
    if (size <= 0) return std::nullopt;
    // A line is short; a longer tail is read only for a very long ticker.
    std::string tail;
    for (std::streamoff length = 4096;; length *= 4) {
        const std::streamoff read = std::min(length, size);
        tail.resize(static_cast<std::size_t>(read));
        file.clear();
        file.seekg(size - read);
        if (!file.read(tail.data(), read)) return std::nullopt;
        if (const auto line = lastWholeLine(tail, read == size)) return recordOf(*line);
        if (read == size) return std::nullopt;
    }
}

}  // namespace tickora
