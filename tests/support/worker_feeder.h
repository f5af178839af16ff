#pragma once
// A feeder on a test Worker's settings, bars, activity and events, as the
// program's start-up makes it.

#include "app/worker.h"
#include "feeder/feeder_thread.h"

namespace tickora::testing {

inline Feeder feederOf(Worker& worker, CallBounds bounds = {}) {
    return Feeder(worker.settings, worker.bars, worker.activity, worker.todayDate,
                  {worker.stopEvent, worker.feederStoppedEvent}, bounds);
}

}  // namespace tickora::testing
