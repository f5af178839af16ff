#pragma once
// The payload of P/<ticker>/last (retained): a scrip's last values, one
// line each:
//   seq=<n>
//   scrip=<the scrip's topic string>
//   <field topic string>=<value>     for each field the scrip names
//   ;fields=<kind> <kind> ...          the record field each line above carries
// In a name or a value '%', '=', CR and LF are written %25, %3D, %0D, %0A.
// The kinds are the names of the record payload's fields (close, time,
// dayvolume, oi, bid, ask, bidqty, askqty), so that a reader of the records
// knows which of a record's values each of the scrip's fields is. A field
// text never holds ';' (the scrip definitions are split at it), so the
// line's name is no field's; a reader of an older publisher finds no such
// line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/bar_period.h"
#include "config/scrip_info.h"
#include "quotes/quote.h"

namespace tickora {

// Bounds a reader holds a payload to.
inline constexpr std::size_t kLastPayloadLimit = 8192;
inline constexpr std::size_t kLastFieldLimit = 16;
inline constexpr std::size_t kLastTextLimit = 511;  // a name or a value, decoded

// The values a `last` carries, in the order it writes them.
enum class LastField { Close, Time, DayVolume, Oi, Bid, Ask, BidQty, AskQty };

inline constexpr std::string_view kLastFieldsName = ";fields";

struct LastValues {
    std::uint64_t seq = 0;
    std::string scrip;
    std::vector<std::pair<std::string, std::string>> fields;  // field topic string, value
    // The kind of each field, in their order; empty when the payload does
    // not say (a publisher of an older version).
    std::vector<LastField> kinds;
};

// The record payload's name of the value, and back.
std::string_view lastFieldName(LastField field);
std::optional<LastField> lastFieldNamed(std::string_view name);

// The value's text as a `last` carries it: a tick's trade time with its
// hundredths, numbers in their shortest exact text.
std::string lastValueText(const Quote& quote, BarPeriod period, LastField field);

// The scrip's fields in the order LTP, LTT, volume, OI, bid, ask, bid
// quantity, ask quantity, each with the quote's value (LTT the clock time of
// the quote's label: HH:MM:SS, a tick's with its hundredths, HH:MM:SS.cc,
// so that a reader labels the trade as its publisher did); a field the
// scrip does not name is left out; then the kinds of those written.
void writeLastPayload(std::string& out, std::uint64_t seq, const ScripInfo& scrip, const Quote& quote,
                      BarPeriod period);
// The values; none when the payload is not one (a line out of its form, a
// repeated or empty field name, a bound passed, a kinds line that does not
// name one known kind per field).
std::optional<LastValues> readLastPayload(std::string_view payload);

}  // namespace tickora
