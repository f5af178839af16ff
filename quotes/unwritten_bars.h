#pragma once
// Finished records that the feeder has not written yet, beyond the one that
// previousBars holds for each scrip: every bar and every tick reaches the
// output, in order, however many finish between two feeder cycles.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quotes/quote_bar.h"

namespace tickora {

// Guarded by the BarBook's barLock, like the bar tables.
class UnwrittenBars {
public:
    // Memory stays bounded when the output stalls (the charting application
    // starting or hung): past `limit` records in all, a record that would be
    // kept is dropped and counted instead.
    static constexpr std::size_t kDefaultLimit = 250'000;

    explicit UnwrittenBars(std::size_t scripCount = 0, std::size_t limit = kDefaultLimit)
        : perScrip_(scripCount), limit_(limit) {}

    void keep(std::size_t scrip, const QuoteBar& record);
    // The scrip's records, oldest first.
    std::vector<QuoteBar>& of(std::size_t scrip) { return perScrip_[scrip]; }
    // Empties the scrip's records once they are written.
    void written(std::size_t scrip);
    // The records dropped since the last call.
    std::uint64_t takeDropped();

private:
    // A scrip's records that waited beyond this many give their memory back
    // once written: an output that stalled does not keep it for the day.
    static constexpr std::size_t kKeptCapacity = 16;

    // Most scrips have none: an empty vector takes no memory of its own.
    std::vector<std::vector<QuoteBar>> perScrip_;
    std::size_t limit_;
    std::size_t count_ = 0;
    std::uint64_t dropped_ = 0;
};

}  // namespace tickora
