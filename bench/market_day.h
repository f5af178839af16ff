#pragma once
// A market as a feed gives it, for the benchmarks that write records out:
// the tickers a desk watches (indices, shares, futures, options, currency
// and commodity futures, from three letters to twenty-odd), each scrip with
// a price of its own size and tick (0.0025 to 1), quoted with depth, with a
// bid and ask only, or not at all, and each cycle's ticks of every scrip
// with labels of their own. A fixed seed: every run writes the same records.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "quotes/quote_bar.h"

namespace tickora::bench {

class MarketDay {
public:
    // The ticks of one cycle lie within this span of the exchange's clock.
    static constexpr std::int64_t kCycleMillis = 1000;
    // Ticks per scrip and cycle when they are drawn: 1 to this many.
    static constexpr int kMostTicksDrawn = 5;

    explicit MarketDay(int scrips, std::uint32_t seed = 20261224);

    // Scrip i's ticker at i; no two alike, even without regard to case.
    const std::vector<std::string>& tickers() const { return tickers_; }

    // The next cycle's ticks, each scrip's oldest first at its index in
    // `records`: `ticks` a scrip, or when 0 one to kMostTicksDrawn drawn for
    // each scrip (one most often). Each is a pending record as the fold
    // makes a tick: the trade's price as open, high, low and last, the
    // trade's volume, the scrip's index, and an instant, label and date of
    // its own that rise from tick to tick.
    void nextCycle(int ticks, std::vector<std::vector<QuoteBar>>& records);

private:
    enum class Quoting { Depth, BidAndAsk, None };
    struct Scrip {
        double price;
        double tick;  // the price's step
        std::int32_t lot;  // traded and quoted in multiples of it
        Quoting quoting;
        bool openInterest;  // a future's or an option's
        bool traded;  // an index has no volume
        std::int64_t volumeToday = 0;
        std::int64_t oi = 0;
    };

    void makeScrips(int count);
    QuoteBar nextTick(std::int32_t index, std::int64_t instant);
    int draw(int from, int to);

    std::mt19937 random_;
    std::vector<std::string> tickers_;
    std::vector<Scrip> scrips_;
    std::int64_t cycleStart_;
};

}  // namespace tickora::bench
