#include "platform/clock.h"

namespace tickora::platform {

std::tm toLocalCalendar(std::time_t time) {
    std::tm calendar{};
    localtime_r(&time, &calendar);
    return calendar;
}

}  // namespace tickora::platform
