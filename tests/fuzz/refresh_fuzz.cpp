// refreshData over arrays of any shape the input describes: dimensions,
// bounds, element type, element values and duplicate ids.

#include "base/console.h"
#include "platform/automation.h"
#include "rtd/refresh.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/one_array_server.h"

namespace {

void fillVariant(tickora::fuzz::Input& input, VARIANT& v) {
    switch (input.take<std::uint8_t>() % 6) {
        case 0:
            v.vt = VT_I4;
            v.lVal = input.take<std::int32_t>() % 64;
            break;
        case 1:
            v.vt = VT_R8;
            v.dblVal = input.take<double>();
            break;
        case 2: {
            const char16_t text[] = {static_cast<char16_t>(u'0' + input.take<std::uint8_t>() % 10),
                                     input.take<char16_t>()};
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocStringLen(text, input.take<std::uint8_t>() % 3);
            break;
        }
        case 3: v.vt = VT_NULL; break;
        case 4:
            v.vt = VT_BOOL;
            v.boolVal = input.take<std::int16_t>();
            break;
        default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tickora::ConsoleRedirect quiet([](std::string_view) {});
    tickora::fuzz::Input input(data, size);
    const UINT dimensions = 1 + input.take<std::uint8_t>() % 3;
    SAFEARRAYBOUND bounds[3];
    std::size_t elements = 1;
    for (UINT d = 0; d < dimensions; ++d) {
        bounds[d].cElements = input.take<std::uint8_t>() % 9;
        bounds[d].lLbound = input.take<std::int8_t>() % 3;
        elements *= bounds[d].cElements;
    }
    const std::uint8_t shape = input.take<std::uint8_t>();
    auto* server = new tickora::testing::OneArrayServer();
    server->AddRef();
    server->refreshResult = (shape & 0x80) ? E_FAIL : S_OK;
    if ((shape & 0x40) == 0) {
        const VARTYPE type = (shape & 0x20) ? VT_I4 : VT_VARIANT;
        server->next = SafeArrayCreate(type, dimensions, bounds);
        if (server->next && type == VT_VARIANT) {
            auto* values = static_cast<VARIANT*>(server->next->pvData);
            for (std::size_t i = 0; i < elements && input.left(); ++i) fillVariant(input, values[i]);
        }
    }
    if (FAILED(server->refreshResult)) {
        SafeArrayDestroy(server->next);
        server->next = nullptr;
    }
    // Half the ids the values can hold are connected: the others are dropped.
    static const tickora::ConnectedTopics connected = [] {
        tickora::ConnectedTopics ids;
        for (std::int32_t id = 0; id < 64; id += 2) ids.insert(id);
        return ids;
    }();
    static tickora::ServerLayout layout;  // one server's: learnt from the inputs before
    static tickora::RefreshNotices notices;  // one client's: each report made once
    static tickora::BatchOrder order;
    const auto batch = tickora::refreshData(*server, connected, layout, notices, order).batch;
    if (batch) {
        std::int64_t previous = INT64_MIN;
        for (const auto& entry : *batch) {
            if (entry.topicId <= previous) __builtin_trap();  // ascending, one entry per id
            previous = entry.topicId;
        }
    }
    server->Release();
    return 0;
}
