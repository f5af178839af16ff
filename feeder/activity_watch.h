#pragma once
// The inactivity notice and the bell: once the stream has been silent for
// bellWaitTime feeder cycles, a status line with the time, and the first
// time after a committed price, inside the market hours, the bell.

#include <functional>
#include <string>

namespace tickora {

struct Worker;
struct Settings;

inline constexpr const char* kBellSound = "NotifyBell.wav";

// True when the HH:MM:SS text lies within [openTime, closeTime], both
// compared as text.
bool inBellWindow(const std::string& time, const Settings& settings);

void ringNotifyBell();

// Called after every feeder cycle that wrote no record.
void watchActivity(Worker& worker, const std::function<void()>& ringBell = ringNotifyBell);

}  // namespace tickora
