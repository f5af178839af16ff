#pragma once
// Interfaces that cross processes need their type library registered for
// the system's universal marshaler to carry them. A program that embeds the
// type library registers it when nobody else has registered the interface:
// for all users where it may, for the current user otherwise. Elsewhere
// there is nothing to register.

#include "platform/com.h"

namespace tickora::platform {

void registerEmbeddedTypeLibraryFor(const IID& interfaceId);

}  // namespace tickora::platform
