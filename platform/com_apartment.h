#pragma once
// Enters COM on the calling thread for the object's life: a single-threaded
// apartment of its own, or the process's multithreaded apartment.

#include "platform/com.h"

namespace tickora::platform {

class ComApartment {
public:
    enum class Kind { SingleThreaded, MultiThreaded };

    explicit ComApartment(Kind kind) : entered_(SUCCEEDED(enter(kind))) {}
    // Only an entry that succeeded is balanced: a thread already in the
    // other kind of apartment is refused, and leaving would take away the
    // entry its owner made.
    ~ComApartment() {
        if (entered_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    static HRESULT enter(Kind kind) {
        return kind == Kind::SingleThreaded ? CoInitialize(nullptr) : CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    }

    const bool entered_;
};

}  // namespace tickora::platform
