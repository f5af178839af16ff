#pragma once
// A trade time as the server sends it, checked before it labels a bar.

#include <optional>
#include <string>
#include <string_view>

#include "quotes/short_text.h"

namespace tickora {

// A trade time this far before the last one is not a late trade but a new
// session (or yesterday's close sent at connection).
inline constexpr int kLateTradeWindowSeconds = 30 * 60;

// "HH:MM:SS" for a text of the form H:MM:SS or HH:MM:SS (digits only, hour
// below 24, minutes and seconds below 60); nothing for anything else, so
// that server text never shapes an output line and labels of one day
// compare as text of equal length.
std::optional<std::string> normalTradeTime(std::string_view text);
// The same written into `time`, which keeps what it held when the text is no
// trade time; true when it is one. Allocates nothing.
bool assignNormalTradeTime(std::string_view text, TimeText& time);

// The longest trade time read: HH:MM:SS.mmm.
inline constexpr std::size_t kLongestTradeTime = 12;
// A trade time as assignNormalTradeTime reads it, optionally followed by a
// point and one to three digits of the second: `time` takes HH:MM:SS and
// `millis` the fraction in milliseconds, or -1 when there is none. Both keep
// what they held when the text is no trade time; true when it is one.
bool assignTradeTime(std::string_view text, TimeText& time, int& millis);

// The seconds since midnight of a normal trade time.
int secondsOfDay(std::string_view normalTime);
// The normal trade time of seconds since midnight.
std::string timeOfDay(int seconds);

// The seconds since midnight of a record's time label in any bar period:
// HH:MM:SS.cc (ticks), HHMMSS (seconds), HHMM (minutes: the minute's
// start); nothing for anything else.
std::optional<int> secondsOfLabel(std::string_view label);

}  // namespace tickora
