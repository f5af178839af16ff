#include "platform/thread_name.h"

#include <cstring>
#include <pthread.h>

namespace tickora::platform {

void nameThisThread(const char* name) {
    char shortName[16] = {};
    std::strncpy(shortName, name, sizeof shortName - 1);
    ::pthread_setname_np(::pthread_self(), shortName);
}

}  // namespace tickora::platform
