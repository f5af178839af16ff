#include "platform/type_library.h"

namespace tickora::platform {

// Classes live in the process here: nothing is marshaled.
void registerEmbeddedTypeLibraryFor(const IID&) {}

}  // namespace tickora::platform
