#pragma once
// The strings a client passes to ConnectData, as narrow texts, with a
// leading "MktWatch" left out unless asked to keep it.

#include <string>
#include <vector>

#include "platform/com.h"

namespace tickora::servers {

std::vector<std::string> topicStrings(SAFEARRAY* strings, bool dropMktWatch = true);

}  // namespace tickora::servers
