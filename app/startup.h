#pragma once
// Start-up and the main thread's update loop.

#include <chrono>

namespace tickora {

// The pause before a failed refresh is tried again.
inline constexpr std::chrono::milliseconds kRefreshRetryPause(500);

// Connects and starts the RTD server, starts the feeder thread and
// subscribes every scrip's topics. False when a stop request cut it short.
bool startUp();

struct Worker;
namespace platform {
class Event;
}

// Waits for the server's notifications and folds each refresh into the
// bars, until a stop request.
void runUpdateLoop();
// The loop itself, for the given worker, until `stop` is set.
void runUpdateLoop(Worker& worker, const platform::Event& stop);

}  // namespace tickora
