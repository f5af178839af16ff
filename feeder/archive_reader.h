#pragma once
// The records of one day in a scrip's archive. An archive only grows, in
// time order, so a day's lines are its last ones: they are found by
// reading back from the end, not through the whole history, and then read
// forward a part at a time.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace tickora {

// Field `index` (from 0) of an archive line, its fields separated by commas
// (ticker, date, time, ...); nothing when the line has fewer fields.
std::optional<std::string_view> archiveField(std::string_view line, std::size_t index);

class ArchiveReader {
public:
    // The lines dated `date` (YYYYMMDD) among the archive's first `size`
    // bytes. An archive that cannot be read holds none.
    ArchiveReader(const std::string& path, std::string date, std::uintmax_t size);

    // Appends the day's next whole lines, each ending in "\n", reading
    // about `budget` bytes of the archive (a longer line is read whole).
    // The bytes read.
    std::size_t read(std::string& out, std::size_t budget);
    bool finished() const { return at_ >= end_; }

private:
    void findStart();

    std::ifstream in_;
    std::string date_;
    std::uintmax_t at_ = 0;  // the next line to read
    std::uintmax_t end_ = 0;  // after the last whole line
};

}  // namespace tickora
