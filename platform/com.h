#pragma once
// COM and OLE automation: HRESULT, VARIANT, BSTR, SAFEARRAY, IUnknown,
// IDispatch, GUIDs and the runtime calls. On Windows they are the system's;
// elsewhere they are our own implementation of the same subset.

#if defined(_WIN32)
#include "platform/win32/com_system.h"
#else
#include "platform/posix/com_types.h"
#endif
