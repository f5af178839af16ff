#pragma once
// The payload of P/<ticker>/record: one record the feeder wrote, on one line
//   seq=<n> <period> <date> <time> <open> <high> <low> <close> <volume>
//   <dayvolume> <oi> <bid> <bidqty> <ask> <askqty>
// with <period> tick, 1s or 1m, <date> YYYYMMDD, <time> HH:MM:SS (a tick
// with its hundredths, HH:MM:SS.cc, as its label has them), prices in
// their shortest exact text and integers in decimal, one space between
// fields.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/bar_period.h"
#include "quotes/quote_bar.h"

namespace tickora {

// No record payload is longer: a reader takes none that is.
inline constexpr std::size_t kRecordPayloadLimit = 512;

struct DeskRecord {
    std::uint64_t seq = 0;
    BarPeriod period = BarPeriod::Tick;
    // instant, date and time (the record's label, made of the payload's
    // time as the period labels it), open, high, low, ltp (the close),
    // volume, volumeToday, oi, bid, bidQty, ask, askQty; `scrip` and
    // `pending` are not carried.
    QuoteBar bar;
};

void writeRecordPayload(std::string& out, std::uint64_t seq, BarPeriod period, const QuoteBar& bar);
// The record; none when the payload is not one (wrong field count, a field
// out of its form or range, too long).
std::optional<DeskRecord> readRecordPayload(std::string_view payload);

// The record's period as the payload names it, and back.
std::string_view periodName(BarPeriod period);
std::optional<BarPeriod> periodNamed(std::string_view name);

// A time as the payload holds it: HH:MM:SS, or with a fraction of one to
// three digits (HH:MM:SS.cc), in range.
bool isRecordTime(std::string_view text);

}  // namespace tickora
