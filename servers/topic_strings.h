#pragma once
// The strings a client passes to ConnectData, as narrow texts, with a
// leading "MktWatch" left out.

#include "platform/com.h"

#include <string>
#include <vector>

namespace tickora::servers {

std::vector<std::string> topicStrings(SAFEARRAY* strings);

}  // namespace tickora::servers
