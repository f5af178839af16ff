#pragma once
// Between the variant and the array implementations: VariantCopy of an
// array value needs a deep copy of the array.

#include "platform/posix/com_types.h"

HRESULT SafeArrayCopyForVariant(SAFEARRAY* source, SAFEARRAY** copy);
