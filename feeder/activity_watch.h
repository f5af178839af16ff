#pragma once
// The inactivity notice and the bell: once the stream has been silent for
// bellWaitTime feeder cycles, a status line with the time, and the first
// time after a committed price, inside the market hours, the bell.

#include <functional>
#include <string>

namespace tickora {

struct Settings;
struct FeedActivity;

// True when the HH:MM:SS text lies within [openTime, closeTime], both
// compared as text.
bool inBellWindow(const std::string& time, const Settings& settings);

// Plays the sound file without waiting for it.
void ringNotifyBell(const std::string& soundFile);

// Called after every feeder cycle that wrote no record; the bell is
// settings.bellSound.
void watchActivity(const Settings& settings, FeedActivity& activity,
                   const std::function<void(const std::string&)>& ringBell = ringNotifyBell);

}  // namespace tickora
