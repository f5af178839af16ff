#pragma once
// What the store keeps of the feeder's records and of the run, copied out
// of the bar tables so that the store's thread never touches them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/scrip_info.h"

namespace tickora::store {

// One record as a row of `records`; `scrip` indexes the store's scrips.
struct StoredRecord {
    std::int32_t scrip = 0;
    std::int64_t time = 0;  // storedTime()
    double open = 0, high = 0, low = 0, close = 0;
    std::int64_t volume = 0, dayVolume = 0, oi = 0;
    double bid = 0, ask = 0;
    std::int64_t bidQty = 0, askQty = 0;
};

using StoredCycle = std::vector<StoredRecord>;

// The time a record is stored under: milliseconds since 1970-01-01 00:00
// of the exchange's own clock (its date and time of day read as if they
// were UTC), from the record's date (YYYYMMDD) and time label (HH:MM:SS.cc,
// HHMMSS or HHMM: the label's start). Nothing for a label that does not
// read.
std::optional<std::int64_t> storedTime(std::string_view date, std::string_view label);

// The run whose records a store takes.
struct StoreRun {
    std::string path;
    // One per ticker, in the order of the settings; a ticker that several
    // scrips share is the first one's.
    std::vector<ScripInfo> scrips;
    std::int32_t period = 0;  // the bar period in milliseconds, 0 for ticks
    std::int64_t start = 0;  // storedTime's form
    std::string settingsDigest;
    // The records of the day that the store may lack: called once, on the
    // store's thread, when the run first opens the store, with each scrip's
    // latest stored time of the day (by the scrips' index; none when it has
    // no record of the day since `dayStart`). Empty: nothing to take again.
    std::function<StoredCycle(const std::vector<std::optional<std::int64_t>>& latest)> archived;
    std::int64_t dayStart = 0;  // storedTime's form
};

}  // namespace tickora::store
