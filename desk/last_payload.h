#pragma once
// The payload of P/<ticker>/last (retained): a scrip's last values, one
// line each:
//   seq=<n>
//   scrip=<the scrip's topic string>
//   <field topic string>=<value>     for each field the scrip names
// In a name or a value '%', '=', CR and LF are written %25, %3D, %0D, %0A.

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

struct LastValues {
    std::uint64_t seq = 0;
    std::string scrip;
    std::vector<std::pair<std::string, std::string>> fields;  // field topic string, value
};

// The scrip's fields in the order LTP, LTT, volume, OI, bid, ask, bid
// quantity, ask quantity, each with the quote's value (LTT the clock time of
// the quote's label: HH:MM:SS, a tick's with its hundredths, HH:MM:SS.cc,
// so that a reader labels the trade as its publisher did); a field the
// scrip does not name is left out.
void writeLastPayload(std::string& out, std::uint64_t seq, const ScripInfo& scrip, const Quote& quote,
                      BarPeriod period);
// The values; none when the payload is not one (a line out of its form, a
// repeated or empty field name, a bound passed).
std::optional<LastValues> readLastPayload(std::string_view payload);

}  // namespace tickora
