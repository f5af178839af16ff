#pragma once
// The BarPeriod setting: what each output record is, a tick or a bar of a
// second or a minute. The setting holds the period in milliseconds.

#include <cstdint>
#include <optional>

namespace tickora {

enum class BarPeriod : std::int32_t { Tick = 0, Second = 1000, Minute = 60000 };

// The period that the setting's milliseconds name; none for any other.
inline std::optional<BarPeriod> barPeriodOf(std::int32_t milliseconds) {
    switch (milliseconds) {
        case 0: return BarPeriod::Tick;
        case 1000: return BarPeriod::Second;
        case 60000: return BarPeriod::Minute;
        default: return std::nullopt;
    }
}

}  // namespace tickora
