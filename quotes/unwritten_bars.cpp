#include "quotes/unwritten_bars.h"

#include <utility>

namespace tickora {

void UnwrittenBars::keep(std::size_t scrip, const QuoteBar& record) {
    if (count_ >= limit_) {
        ++dropped_;
        return;
    }
    perScrip_[scrip].push_back(record);
    ++count_;
}

void UnwrittenBars::written(std::size_t scrip) {
    count_ -= perScrip_[scrip].size();
    perScrip_[scrip].clear();
}

std::uint64_t UnwrittenBars::takeDropped() { return std::exchange(dropped_, 0); }

}  // namespace tickora
