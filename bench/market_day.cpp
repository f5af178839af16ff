/*
 * Draws a made-up list of scrips once, then walks their prices at random to give ticks cycle by
 * cycle. The constructor fills two vectors in parallel, tickers and scrip states, and nextCycle
 * has nextTick move each scrip's price, day's volume and open interest on from where the last tick
 * left them. Every draw comes from the one generator, so adding, dropping or reordering a draw
 * changes all that follow it. Cycles build on each other and can't be made out of turn.
 */
#include "bench/market_day.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <iterator>
#include <numeric>
#include <set>
#include <string_view>

#include "config/bar_period.h"
#include "quotes/record_label.h"

namespace tickora::bench {
namespace {

// Shares a desk watches; each is also the underlying of futures and options.
constexpr const char* kShares[] = {
    "TCS",        "ITC",        "LT",         "MRF",        "IOC",        "BEL",        "HAL",        "PFC",
    "DLF",        "PNB",        "SBIN",       "INFY",       "ONGC",       "NTPC",       "BPCL",       "GAIL",
    "IDEA",       "VEDL",       "SAIL",       "NMDC",       "BHEL",       "IRFC",       "M&M",        "TITAN",
    "WIPRO",      "CIPLA",      "TECHM",      "DMART",      "IRCTC",      "CANBK",      "MARUTI",     "GRASIM",
    "RECLTD",     "ZOMATO",     "HCLTECH",    "DRREDDY",    "YESBANK",    "PAGEIND",    "SBILIFE",    "RELIANCE",
    "HDFCBANK",   "AXISBANK",   "JSWSTEEL",   "HINDALCO",   "HDFCLIFE",   "EICHERMOT",  "ICICIBANK",  "KOTAKBANK",
    "NESTLEIND",  "TATASTEEL",  "SUNPHARMA",  "POWERGRID",  "COALINDIA",  "BRITANNIA",  "DIVISLAB",   "TATAPOWER",
    "ASIANPAINT", "APOLLOHOSP", "HEROMOTOCO", "ULTRACEMCO", "BAJFINANCE", "BAJAJ-AUTO", "BHARTIARTL", "HINDUNILVR",
    "TATAMOTORS", "ADANIPORTS", "BANKBARODA", "INDUSINDBK", "ADANIENT",   "BAJAJFINSV",
};

// Indices: no volume, no quote; all but the last are option underlyings.
struct Index {
    const char* name;
    double value;
};
constexpr Index kIndices[] = {{"NIFTY", 24567.35},      {"BANKNIFTY", 51234.8}, {"FINNIFTY", 23456.1},
                              {"MIDCPNIFTY", 12345.65}, {"SENSEX", 81234.56},   {"NIFTYIT", 41234.9},
                              {"INDIAVIX", 14.35}};

// Currency and commodity futures, with their own steps.
struct Contract {
    const char* name;
    double price, tick;
    std::int32_t lot;
};
constexpr Contract kContracts[] = {
    {"USDINR", 83.1225, 0.0025, 1000},
    {"EURINR", 89.4575, 0.0025, 1000},
    {"GBPINR", 105.885, 0.0025, 1000},
    {"JPYINR", 55.6725, 0.0025, 1000},
    {"GOLD", 71234, 1, 1},
    {"GOLDM", 71190, 1, 10},
    {"SILVER", 91234, 1, 30},
    {"CRUDEOIL", 6234, 1, 100},
    {"NATURALGAS", 254.3, 0.1, 1250},
    {"COPPER", 812.45, 0.05, 2500},
    {"ZINC", 254.85, 0.05, 5000},
};

constexpr const char* kExpiries[] = {"26DEC", "27JAN", "27FEB"};

// Ticks per scrip and cycle, 1 to kMostTicksDrawn: most scrips trade once
// in a cycle, a busy one several times.
constexpr double kTicksWeights[] = {35, 25, 18, 12, 10};
// A draw gives a position from 0 to 4 and nextCycle adds one, so the header's bound holds only
// while the sizes agree. The weights sum to 100: 35 scrips in 100 get one tick, and the mean is
// 2.37.
static_assert(std::size(kTicksWeights) == MarketDay::kMostTicksDrawn);

// The exchange's clock at the first cycle: 2026-12-24 09:15:00.
std::int64_t openingInstant() {
    using namespace std::chrono;
    const sys_days day = year{2026} / December / 24;
    // Days since 1970 become seconds, then milliseconds, with no time zone applied: 20811 days and
    // 33300 seconds make 1798103700 seconds.
    return (day.time_since_epoch().count() * 86400 + 9 * 3600 + 15 * 60) * kMillisPerSecond;
}

// The nearest multiple of the tick, but at least one tick, so a price can't reach zero: 83.1241 on
// a step of 0.0025 is 33249.64 steps, hence 33250 and 83.125.
double onStep(double price, double tick) { return std::max(tick, std::round(price / tick) * tick); }

// A lot worth about 750,000 in the exchange's money, in a round number.
std::int32_t lotFor(double price) {
    const double lots = 750000 / price;
    for (const std::int32_t round : {5000, 1000, 500, 100, 50, 25, 5, 1}) {
        // Asking for twice the round number keeps the loss from rounding down under a third. At
        // 2500 there are 300 lots, too few for 500 but enough for 100, so the lot is 300; at
        // 120000, 6.25 gives 6.
        if (lots >= 2.0 * round) return static_cast<std::int32_t>(lots / round) * round;
    }
    return 1;
}

// The distance between two strikes for an underlying at `price`.
double strikeStep(double price) {
    // A price on a boundary takes the wider step: 300 gives 10, not 2.5.
    if (price < 100) return 1;
    if (price < 300) return 2.5;
    if (price < 1000) return 10;
    if (price < 5000) return 50;
    return 100;
}

std::string strikeText(double strike) {
    const auto whole = static_cast<long long>(strike);
    std::string text = std::to_string(whole);
    // Strikes are multiples of strikeStep, whose one fractional step is 2.5, so a fraction here is
    // exactly a half: 147.5. A step with other fractions would need more than this.
    if (strike != static_cast<double>(whole)) text += ".5";
    return text;
}

std::string upper(std::string text) {
    // toupper is undefined for a negative char, hence the cast to unsigned first.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

MarketDay::MarketDay(int scrips, std::uint32_t seed) : random_(seed), cycleStart_(openingInstant()) {
    makeScrips(scrips);
}

// Both ends are included, and from must not exceed to. The standard library chooses how a
// distribution uses the generator, so the same seed may draw otherwise with another library.
int MarketDay::draw(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }

// Adds at most one ticker a pass until there are count of them, so count must stay within the
// number of different names that can be drawn.
void MarketDay::makeScrips(int count) {
    struct Underlying {
        std::string name;
        double price;
        std::int32_t lot;
    };
    std::vector<Underlying> underlyings;
    // Shares from 8 to 120,000, as many of each order of magnitude.
    std::uniform_real_distribution<double> magnitude(std::log(8.0), std::log(120000.0));
    for (const char* share : kShares) {
        // Uniform in the logarithm: a price between 10 and 100 is as likely as one between 1000
        // and 10000.
        const double price = onStep(std::exp(magnitude(random_)), 0.05);
        underlyings.push_back({share, price, lotFor(price)});
    }
    // Positions of the shares alone, taken before the indices join underlyings, so that no index
    // is later listed as a share.
    std::vector<std::size_t> shares(underlyings.size());
    std::iota(shares.begin(), shares.end(), 0);
    std::shuffle(shares.begin(), shares.end(), random_);
    for (const Index& index : kIndices) {
        // The string_view makes this compare text; two plain pointers would compare addresses.
        if (std::string_view(index.name) != "INDIAVIX") underlyings.push_back({index.name, index.value, 25});
    }

    std::set<std::string> taken;  // upper case: archives are named after tickers
    const auto add = [&](std::string ticker, const Scrip& scrip) {
        // A repeated name changes neither vector, which keeps ticker i and scrip i together.
        if (!taken.insert(upper(ticker)).second) return false;
        tickers_.push_back(std::move(ticker));
        scrips_.push_back(scrip);
        return true;
    };
    std::size_t nextShare = 0, nextIndex = 0;
    // A watch list's mix: about a third shares, a fifth futures, the rest
    // mostly options; indices and other contracts a few. A kind used up
    // gives way to options, of which there are tens of thousands.
    std::discrete_distribution<int> kind({3, 4, 33, 20, 40});
    while (static_cast<int>(tickers_.size()) < count) {
        // Here continue ends the pass, while break leaves only the switch and goes on to make an
        // option.
        switch (kind(random_)) {
            case 0:
                if (nextIndex < std::size(kIndices)) {
                    const Index& index = kIndices[nextIndex++];
                    add(index.name, {index.value, 0.05, 1, Quoting::None, false, false});
                    continue;
                }
                break;
            case 1: {
                const Contract& contract = kContracts[static_cast<std::size_t>(draw(0, std::size(kContracts) - 1))];
                const std::string expiry = kExpiries[draw(0, std::size(kExpiries) - 1)];
                const Quoting quoting = draw(0, 19) == 0 ? Quoting::BidAndAsk : Quoting::Depth;
                // A name already taken falls through to an option instead of drawing another
                // contract.
                if (add(contract.name + expiry + "FUT",
                        {contract.price, contract.tick, contract.lot, quoting, true, true}))
                    continue;
                break;
            }
            case 2:
                if (nextShare < shares.size()) {
                    const Underlying& share = underlyings[shares[nextShare++]];
                    const int quoted = draw(0, 19);
                    const Quoting quoting = quoted < 18    ? Quoting::Depth
                                            : quoted == 18 ? Quoting::BidAndAsk
                                                           : Quoting::None;
                    add(share.name, {share.price, 0.05, 1, quoting, false, true});
                    continue;
                }
                break;
            case 3: {
                const Underlying& future = underlyings[static_cast<std::size_t>(draw(0, underlyings.size() - 1))];
                const std::string expiry = kExpiries[draw(0, std::size(kExpiries) - 1)];
                // From 0.2 to 0.7 percent above the underlying: 24567.35 at the least gives
                // 24616.4847, on the step 24616.5.
                const double price = onStep(future.price * (1.002 + 0.001 * draw(0, 5)), 0.05);
                if (add(future.name + expiry + "FUT", {price, 0.05, future.lot, Quoting::Depth, true, true})) continue;
                break;
            }
            default: break;
        }
        // An option: a strike up to fifteen steps either side of the money.
        const Underlying& under = underlyings[static_cast<std::size_t>(draw(0, underlyings.size() - 1))];
        const double step = strikeStep(under.price);
        // At 24567.35 the step is 100; a draw of -3 gives 242.67, rounded to 243, so the strike is
        // 24300. The lower bound matters for cheap shares: at 8, fifteen steps down would be
        // negative.
        const double strike = std::max(step, std::round(under.price / step + draw(-15, 15)) * step);
        const bool call = draw(0, 1) == 0;
        const double intrinsic = std::max(0.0, call ? under.price - strike : strike - under.price);
        const double away = std::abs(under.price - strike) / under.price;
        // Time value is 3 percent of the underlying at the money and decays with distance. For
        // that 24300 call, 267.35 intrinsic plus about 675.57 gives 942.9.
        const double premium = onStep(intrinsic + under.price * 0.03 * std::exp(-away * 8), 0.05);
        const int quoted = draw(0, 19);
        // Far strikes trade thinly: some servers send them without a quote.
        const Quoting quoting = quoted < 12 ? Quoting::Depth : quoted < 15 ? Quoting::BidAndAsk : Quoting::None;
        const std::string expiry = kExpiries[draw(0, std::size(kExpiries) - 1)];
        add(under.name + expiry + strikeText(strike) + (call ? "CE" : "PE"),
            {premium, 0.05, under.lot, quoting, true, true});
    }
}

QuoteBar MarketDay::nextTick(std::int32_t index, std::int64_t instant) {
    Scrip& scrip = scrips_[static_cast<std::size_t>(index)];
    // Up to three ticks either way; rounding again each time keeps floating-point error from
    // building up over a long run.
    scrip.price = onStep(scrip.price + scrip.tick * draw(-3, 3), scrip.tick);
    QuoteBar tick;
    tick.scrip = index;
    tick.instant = instant;
    tick.time = labelText(instant, BarPeriod::Tick);
    tick.date = dateText(instant);
    tick.open = tick.high = tick.low = tick.ltp = scrip.price;
    if (scrip.traded) {
        // A share's trade from 1 to about 5,000 shares, a contract's a few lots.
        tick.volume = scrip.lot == 1 ? draw(1, 9) * (draw(0, 3) == 0   ? 500
                                                     : draw(0, 1) == 0 ? 10
                                                                       : 1)
                                     : scrip.lot * draw(1, 12);
        scrip.volumeToday += tick.volume;
    }
    // The draw averages one lot up, so open interest tends to grow from zero, and the bound keeps
    // it from going negative.
    if (scrip.openInterest) scrip.oi = std::max<std::int64_t>(0, scrip.oi + scrip.lot * draw(-4, 6));
    tick.volumeToday = scrip.volumeToday;
    tick.oi = scrip.oi;
    if (scrip.quoting != Quoting::None) {
        // At a price of one tick the bid can't go lower and equals the price; the ask is still
        // above it.
        tick.bid = onStep(scrip.price - scrip.tick * draw(1, 2), scrip.tick);
        tick.ask = onStep(scrip.price + scrip.tick * draw(1, 2), scrip.tick);
    }
    if (scrip.quoting == Quoting::Depth) {
        tick.bidQty = scrip.lot * draw(1, 200);
        tick.askQty = scrip.lot * draw(1, 200);
    }
    tick.pending = 1;
    return tick;
}

void MarketDay::nextCycle(int ticks, std::vector<std::vector<QuoteBar>>& records) {
    std::discrete_distribution<int> drawn(std::begin(kTicksWeights), std::end(kTicksWeights));
    constexpr std::int64_t kSlots = kCycleMillis / kTickStep;
    std::vector<std::int64_t> slots(kSlots), chosen;
    std::iota(slots.begin(), slots.end(), 0);
    records.resize(scrips_.size());
    for (std::size_t i = 0; i < scrips_.size(); ++i) {
        // Zero or a negative number means drawn.
        const int count = ticks > 0 ? ticks : 1 + drawn(random_);
        // Distinct hundredths of the cycle, in order: each its own label.
        chosen.clear();
        // Sampling takes no slot twice and, from forward iterators, keeps their order, so the
        // ticks need no sorting and the running totals rise with time. A count above kSlots gives
        // kSlots ticks.
        std::sample(slots.begin(), slots.end(), std::back_inserter(chosen), std::min<std::int64_t>(count, kSlots),
                    random_);
        records[i].clear();
        for (const std::int64_t slot : chosen) {
            records[i].push_back(nextTick(static_cast<std::int32_t>(i), cycleStart_ + slot * kTickStep));
        }
    }
    // Moved only after the last scrip, since they all share one start. Slots end before the span
    // does, so the next cycle's instants are all later.
    cycleStart_ += kCycleMillis;
}

}  // namespace tickora::bench
