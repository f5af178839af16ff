#pragma once
// The in-process class registry that CLSIDFromProgID and CoCreateInstance
// consult here: our shipped servers and the tests' doubles add their
// classes to it by ProgID.

#include <functional>
#include <string>

#include "platform/posix/com_types.h"

namespace tickora::platform {

// Creates a new object and asks it for the interface, as a class factory's
// CreateInstance would.
using ClassFactory = std::function<HRESULT(REFIID riid, void** object)>;

void registerClass(const std::string& progId, const CLSID& clsid, ClassFactory factory);
void unregisterClass(const std::string& progId);

// How many CoInitialize[Ex] calls of this thread are not yet balanced.
int comInitializeDepth();

}  // namespace tickora::platform
