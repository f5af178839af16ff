#pragma once
// The restart fill: today's records that the scrips' archives hold, taken
// a part per feeder cycle so that the charting application imports them
// again (it replaces a bar of the same date and time, so what its
// database still has is imported harmlessly). A database that lost the
// bars imported after its last save, or one restored from yesterday, gets
// today's bars back, while the live feed waits at most for one part's
// import per cycle.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/scrip_info.h"
#include "feeder/archive_reader.h"

namespace tickora {

class ArchiveRestore {
public:
    // About this much archive text per cycle.
    static constexpr std::size_t kBytesPerCycle = 1 << 20;

    // The archives are measured here, before the run appends to them: the
    // lines of this run are the live ones, never taken again.
    ArchiveRestore(const std::vector<ScripInfo>& scrips, std::string date, std::size_t bytesPerCycle = kBytesPerCycle);

    // Appends the next part, scrip by scrip, in each archive's order.
    void takePart(std::string& out);
    bool finished() const { return next_ >= archives_.size() && !reader_; }
    // Records taken so far (a depth line is part of its record).
    std::uint64_t records() const { return records_; }

private:
    struct Archive {
        std::string path;
        std::string ticker;
        std::uintmax_t size;
    };
    void count(const std::string& lines, std::size_t from, const std::string& ticker);

    std::vector<Archive> archives_;
    std::string date_;
    std::size_t bytesPerCycle_;
    std::size_t next_ = 0;  // the archive after the one being read
    std::optional<ArchiveReader> reader_;  // one archive open at a time
    std::uint64_t records_ = 0;
};

}  // namespace tickora
