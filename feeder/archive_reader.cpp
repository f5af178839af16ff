#include "feeder/archive_reader.h"

#include <algorithm>
#include <string_view>

namespace tickora {
namespace {

constexpr std::size_t kBlock = 64 * 1024;
// Late trades of the day before may stand among a day's first lines: the
// search back ends only after this many lines of another day in a row.
constexpr int kOtherDayLinesToStop = 256;

std::string_view dateOf(std::string_view line) { return archiveField(line, 1).value_or(std::string_view()); }

}  // namespace

std::optional<std::string_view> archiveField(std::string_view line, std::size_t index) {
    std::size_t start = 0;
    for (; index > 0; --index) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) return std::nullopt;
        start = comma + 1;
    }
    const std::size_t end = line.find(',', start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

ArchiveReader::ArchiveReader(const std::string& path, std::string date, std::uintmax_t size)
    : in_(path, std::ios::binary), date_(std::move(date)), end_(in_ ? size : 0) {
    findStart();
}

// From the end back, block by block, the earliest line of the day, until
// kOtherDayLinesToStop lines of other days in a row or the archive's start.
void ArchiveReader::findStart() {
    std::uintmax_t block = end_;  // where the block in `data` begins
    std::string tail;  // a line that begins in the block before
    bool last = true;
    int otherDays = 0;
    at_ = end_;
    while (block > 0 && otherDays < kOtherDayLinesToStop) {
        const auto size = static_cast<std::size_t>(std::min<std::uintmax_t>(kBlock, block));
        block -= size;
        std::string data(size, '\0');
        in_.seekg(static_cast<std::streamoff>(block));
        if (!in_.read(data.data(), static_cast<std::streamsize>(size))) {
            at_ = end_ = 0;
            return;
        }
        data += tail;
        std::size_t lineEnd = data.size();
        if (last) {
            // A last line without its end (cut short) is no record.
            const auto newline = data.rfind('\n');
            if (newline == std::string::npos) {
                end_ = at_ = block;
                tail.clear();
                continue;
            }
            lineEnd = newline + 1;
            end_ = at_ = block + lineEnd;
            last = false;
        }
        while (lineEnd > 0 && otherDays < kOtherDayLinesToStop) {
            const auto before = lineEnd >= 2 ? data.rfind('\n', lineEnd - 2) : std::string::npos;
            const std::size_t lineStart = before == std::string::npos ? 0 : before + 1;
            if (lineStart == 0 && block > 0) break;  // it may begin in the block before
            if (dateOf(std::string_view(data).substr(lineStart, lineEnd - lineStart)) == date_) {
                at_ = block + lineStart;
                otherDays = 0;
            } else {
                ++otherDays;
            }
            lineEnd = lineStart;
        }
        tail = data.substr(0, lineEnd);
    }
}

std::size_t ArchiveReader::read(std::string& out, std::size_t budget) {
    std::string data;
    std::size_t wanted = std::max<std::size_t>(budget, 1);
    while (at_ + data.size() < end_) {
        const auto size = static_cast<std::size_t>(std::min<std::uintmax_t>(wanted, end_ - at_ - data.size()));
        const std::size_t start = data.size();
        data.resize(start + size);
        in_.seekg(static_cast<std::streamoff>(at_ + start));
        if (!in_.read(data.data() + start, static_cast<std::streamsize>(size))) {
            at_ = end_;
            return 0;
        }
        if (data.find('\n', start) != std::string::npos) break;  // whole lines only: a longer one is read on
        wanted = kBlock;
    }
    if (data.empty()) return 0;
    // The whole lines within the budget, or the one line that is longer
    // (end_ follows a line end, so there is one).
    const std::size_t lastInBudget = data.rfind('\n', std::max<std::size_t>(budget, 1) - 1);
    const std::size_t cut = lastInBudget != std::string::npos ? lastInBudget : data.find('\n');
    if (cut == std::string::npos) {
        at_ = end_;  // the archive changed under us: nothing more is read
        return 0;
    }
    data.resize(cut + 1);
    at_ += data.size();
    for (std::size_t start = 0; start < data.size();) {
        const std::size_t end = data.find('\n', start);
        std::string_view line = std::string_view(data).substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // written in text mode on Windows
        if (dateOf(line) == date_) {
            out.append(line);
            out += '\n';
        }
        start = end + 1;
    }
    return data.size();
}

}  // namespace tickora
