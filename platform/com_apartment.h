#pragma once
// Enters COM on the calling thread for the object's life: a single-threaded
// apartment of its own, or the process's multithreaded apartment.

#include "platform/com.h"

namespace tickora::platform {

class ComApartment {
public:
    enum class Kind { SingleThreaded, MultiThreaded };

    explicit ComApartment(Kind kind) {
        if (kind == Kind::SingleThreaded) {
            CoInitialize(nullptr);
        } else {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        }
    }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

}  // namespace tickora::platform
