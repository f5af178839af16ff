// The replay script parser, from any text.

#include <cstdint>

#include "servers/replay_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result =
        tickora::servers::parseReplayScript(std::string_view(reinterpret_cast<const char*>(data), size));
    if (const auto* error = std::get_if<tickora::servers::ReplayError>(&result)) {
        if (error->line < 0) __builtin_trap();
    }
    return 0;
}
