#include "base/output_backlog.h"

#include "platform/clock.h"

namespace tickora {

BacklogTime backlogNow() { return platform::onPlainClock(platform::clock().utcNow()); }

std::chrono::milliseconds ageOf(BacklogTime since, BacklogTime now) {
    return now > since ? now - since : std::chrono::milliseconds(0);
}

bool ReportInterval::due(BacklogTime now) const {
    return !lastSaid_ || now < *lastSaid_ || now - *lastSaid_ >= interval_;
}

bool ReportInterval::take(BacklogTime now) {
    if (!due(now)) return false;
    said(now);
    return true;
}

}  // namespace tickora
