// A stand-in for NTDirect.dll: every export appends one line with its
// arguments to the file named by NTDIRECT_LOG. Variants leave exports out.
// While the file named by NTDIRECT_HOLD exists, every call waits (a
// library that stops returning).

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/dynamic_library.h"

#if defined(_WIN32)
#define EXPORTED __declspec(dllexport)
#else
#define EXPORTED __attribute__((visibility("default")))
#endif

namespace {

bool exists(const char* path) {
    std::FILE* file = std::fopen(path, "r");
    if (file) std::fclose(file);
    return file != nullptr;
}

std::int32_t logCall(const char* name, const char* instrument, double price, std::int32_t size, const char* timestamp) {
    if (const char* hold = std::getenv("NTDIRECT_HOLD")) {
        while (exists(hold)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const char* path = std::getenv("NTDIRECT_LOG");
    if (!path) return 0;
    if (std::FILE* log = std::fopen(path, "a")) {
        std::fprintf(log, "%s %s %g %d %s\n", name, instrument, price, size, timestamp);
        std::fclose(log);
    }
    return 0;
}

}  // namespace

extern "C" {

#if !defined(NTDIRECT_VARIANT_no_last)
EXPORTED std::int32_t TICKORA_LIBRARY_CALL LastPlayback(const char* instrument, double price, std::int32_t size,
                                                        const char* timestamp) {
    return logCall("Last", instrument, price, size, timestamp);
}
#endif

#if !defined(NTDIRECT_VARIANT_no_ask) && !defined(NTDIRECT_VARIANT_no_ask_no_bid)
EXPORTED std::int32_t TICKORA_LIBRARY_CALL AskPlayback(const char* instrument, double price, std::int32_t size,
                                                       const char* timestamp) {
    return logCall("Ask", instrument, price, size, timestamp);
}
#endif

#if !defined(NTDIRECT_VARIANT_no_bid) && !defined(NTDIRECT_VARIANT_no_ask_no_bid)
EXPORTED std::int32_t TICKORA_LIBRARY_CALL BidPlayback(const char* instrument, double price, std::int32_t size,
                                                       const char* timestamp) {
    return logCall("Bid", instrument, price, size, timestamp);
}
#endif
}
