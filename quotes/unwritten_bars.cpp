#include "quotes/unwritten_bars.h"

#include <utility>

namespace tickora {

void UnwrittenBars::keep(std::size_t scrip, const QuoteBar& record) {
    if (count_ >= limit_) {
        ++dropped_;
        return;
    }
    perScrip_[scrip].push_back(record);
    perScrip_[scrip].back().scrip = static_cast<std::int32_t>(scrip);
    ++count_;
}

void UnwrittenBars::written(std::size_t scrip) {
    std::vector<QuoteBar>& records = perScrip_[scrip];
    count_ -= records.size();
    if (records.capacity() > kKeptCapacity) {
        std::vector<QuoteBar>().swap(records);
    } else {
        records.clear();
    }
}

std::uint64_t UnwrittenBars::takeDropped() { return std::exchange(dropped_, 0); }

}  // namespace tickora
