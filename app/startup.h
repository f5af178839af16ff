#pragma once
// Start-up, and the main thread's update loop for the running program.

namespace tickora {

struct Worker;

// Connects and starts the RTD server, starts the feeder thread and
// subscribes every scrip's topics. False when a stop request cut it short.
bool startUp(Worker& worker);

// The update loop (update_loop.h) until a stop request.
void runUpdateLoop(Worker& worker);

}  // namespace tickora
