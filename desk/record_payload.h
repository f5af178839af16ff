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
    // date, time (as the payload has it: recordLabel() makes the bar's
    // label of it), open, high, low, ltp (the close), volume, volumeToday,
    // oi, bid, bidQty, ask, askQty; `pending` is not carried.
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

// The payload's time of a bar label (HH:MM:SS.cc of a tick, HHMMSS of a
// second, HHMM of a minute); any other text as it is.
std::string payloadTime(std::string_view label);
// The bar label of the period from the payload's time: HH:MM:SS.cc for a
// tick (hundredths 00 when it has none), HHMMSS, HHMM.
std::string recordLabel(std::string_view time, BarPeriod period);

}  // namespace tickora
