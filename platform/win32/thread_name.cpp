#include "platform/thread_name.h"

namespace tickora::platform {

// SetThreadDescription is missing before Windows 10 (1607); the name only
// serves the Linux benchmarks.
void nameThisThread(const char*) {}

}  // namespace tickora::platform
