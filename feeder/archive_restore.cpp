#include "feeder/archive_restore.h"

#include <filesystem>

namespace tickora {

ArchiveRestore::ArchiveRestore(const std::vector<ScripInfo>& scrips, std::string date, std::size_t bytesPerCycle)
    : date_(std::move(date)), bytesPerCycle_(bytesPerCycle) {
    for (const ScripInfo& scrip : scrips) {
        std::error_code missing;
        const auto size = std::filesystem::file_size(scrip.archivePath, missing);
        if (!missing && size > 0) archives_.push_back({scrip.archivePath, scrip.ticker, size});
    }
}

void ArchiveRestore::takePart(std::string& out) {
    std::size_t room = bytesPerCycle_;
    while (room > 0 && !finished()) {
        if (!reader_) {
            const Archive& archive = archives_[next_++];
            reader_.emplace(archive.path, date_, archive.size);
        }
        const std::size_t before = out.size();
        const std::size_t read = reader_->read(out, room);
        count(out, before, archives_[next_ - 1].ticker);
        room -= std::min(room, read);
        if (reader_->finished()) reader_.reset();
    }
}

// A record's main line begins with the ticker and a comma; its depth line
// with the ticker and "e,".
void ArchiveRestore::count(const std::string& lines, std::size_t from, const std::string& ticker) {
    for (std::size_t at = from; at < lines.size(); at = lines.find('\n', at) + 1) {
        if (lines.compare(at, ticker.size(), ticker) == 0 && lines.compare(at + ticker.size(), 1, ",") == 0) ++records_;
    }
}

}  // namespace tickora
