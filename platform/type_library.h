#pragma once
// Interfaces that cross processes need their type library registered for
// the system's universal marshaler to carry them. A program that embeds the
// type library registers it when the interface is not registered, or its
// registration names a type library that does not load (the program that
// registered it was moved): for all users where it may, for the current
// user otherwise. Elsewhere there is nothing to register.

#include "platform/com.h"

namespace tickora::platform {

void registerEmbeddedTypeLibraryFor(const IID& interfaceId);

}  // namespace tickora::platform
