#pragma once
// NTDirect.dll, loaded at run time, and the playback of one record into it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/bar_period.h"
#include "platform/dynamic_library.h"
#include "quotes/quote_bar.h"

namespace tickora {

inline constexpr const char* kNTDirectLibrary = "NTDirect.dll";

// Every export takes (instrument, price, size, timestamp).
using PlaybackFunction = std::int32_t(TICKORA_LIBRARY_CALL*)(const char*, double, std::int32_t, const char*);

class NTDirectLib {
public:
    // Loads the library and its three exports; raises the text naming the
    // first that is missing.
    NTDirectLib();

    std::int32_t lastPlayback(const std::string& instrument, double price, std::int32_t size,
                              const std::string& timestamp) const;
    std::int32_t askPlayback(const std::string& instrument, double price, std::int32_t size,
                             const std::string& timestamp) const;
    std::int32_t bidPlayback(const std::string& instrument, double price, std::int32_t size,
                             const std::string& timestamp) const;

private:
    PlaybackFunction last_ = nullptr;
    PlaybackFunction ask_ = nullptr;
    PlaybackFunction bid_ = nullptr;
};

// The 14-digit YYYYMMDDHHMMSS timestamp of a record: its date and the
// second of its label's instant (a minute's bar at its first second).
std::string ntTimestampFor(const QuoteBar& record);

// One record's calls: taken from the bar under barLock, made after it, so
// that the update loop never waits for NTDirect.dll.
struct NTDirectPlay {
    std::string instrument;
    std::string timestamp;
    double ltp = 0;
    std::int32_t volume = 0;
    bool quoted = false;  // the ask and bid calls follow the last trade's
    double ask = 0;
    std::int32_t askQty = 0;
    double bid = 0;
    std::int32_t bidQty = 0;
    bool shown = false;  // the NTDirect view's console line follows the calls
};

// Takes one pending record's calls: last trade, then ask and bid when it
// carries a quote. A record without quantities gives the trade's volume to
// the side nearer the last price (a tie goes to the ask), in its calls only:
// the record stays as the other outputs see it. `shown`: the NTDirect view
// is on.
void playBackRecord(const std::string& ticker, const QuoteBar& record, bool shown, std::vector<NTDirectPlay>& plays);

// Makes a record's calls, in the order Last, Ask, Bid, then shows its view
// line when asked to.
void play(const NTDirectLib& library, const NTDirectPlay& record);

}  // namespace tickora
