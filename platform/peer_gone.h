#pragma once
// Statuses that say a COM peer (or its process) is gone, rather than
// that it refused one call. The values are the system's.

#include "platform/com.h"

namespace tickora::platform {

inline constexpr HRESULT kServerDied = static_cast<HRESULT>(0x80010007u);  // RPC_E_SERVER_DIED
inline constexpr HRESULT kObjectDisconnected = static_cast<HRESULT>(0x80010108u);  // RPC_E_DISCONNECTED
inline constexpr HRESULT kServerDiedNotExecuted = static_cast<HRESULT>(0x80010012u);  // RPC_E_SERVER_DIED_DNE
inline constexpr HRESULT kObjectNotConnected = static_cast<HRESULT>(0x800401FDu);  // CO_E_OBJNOTCONNECTED
inline constexpr HRESULT kRpcServerUnavailable = static_cast<HRESULT>(0x800706BAu);  // RPC_S_SERVER_UNAVAILABLE
inline constexpr HRESULT kRpcCallFailed = static_cast<HRESULT>(0x800706BEu);  // RPC_S_CALL_FAILED
inline constexpr HRESULT kRpcCallFailedNotExecuted = static_cast<HRESULT>(0x800706BFu);  // RPC_S_CALL_FAILED_DNE

inline bool meansPeerGone(HRESULT hr) {
    switch (hr) {
        case kServerDied:
        case kObjectDisconnected:
        case kServerDiedNotExecuted:
        case kObjectNotConnected:
        case kRpcServerUnavailable:
        case kRpcCallFailed:
        case kRpcCallFailedNotExecuted: return true;
        default: return false;
    }
}

}  // namespace tickora::platform
