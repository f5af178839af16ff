// The value conversions over any variant: integers, doubles (NaN and
// infinities included) and texts of any UTF-16, surrogates included.

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/automation.h"
#include "quotes/value_conversion.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tickora::fuzz::Input input(data, size);
    tickora::platform::OwnedVariant value;
    VARIANT& v = value.get();
    v.vt = input.take<std::uint8_t>() % 24;
    if (v.vt == VT_BSTR) {
        std::vector<OLECHAR> text;
        while (input.left() >= 2) text.push_back(input.take<char16_t>());
        v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    } else if (v.vt == VT_R8) {
        v.dblVal = input.take<double>();
    } else if (v.vt == VT_I4) {
        v.lVal = input.take<std::int32_t>();
    } else if (v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH || v.vt == VT_BYREF) {
        v.vt = VT_EMPTY;  // pointers the input cannot describe
    } else {
        v.llVal = input.take<std::int64_t>();
    }
    const std::string text = tickora::toText(v);
    // A price is finite, and an empty text is never one.
    const auto price = tickora::toPrice(v);
    if (price && (!std::isfinite(*price) || text.empty())) __builtin_trap();
    tickora::toInt64(v);
    tickora::toDouble(v);
    if (v.vt == VT_BSTR) {
        // A text's number is what strtod reads from all of the text, and a
        // whole number is a number of both kinds.
        const auto real = tickora::readReal(v);
        const auto whole = tickora::readWhole(v);
        if (whole.holds == tickora::Holds::Number && real.holds != tickora::Holds::Number) __builtin_trap();
        if (real.holds == tickora::Holds::Number) {
            char* end = nullptr;
            const double read = std::strtod(text.c_str(), &end);
            while (*end == ' ' || (*end >= '\t' && *end <= '\r')) ++end;
            if (*end != '\0' || read != real.number || !std::isfinite(read)) __builtin_trap();
        }
    }
    std::string printed;
    tickora::appendPrintedValue(printed, v);
    // Narrow text survives the trip through UTF-16.
    const auto wide = tickora::platform::toOleString(text);
    if (v.vt != VT_BSTR && tickora::platform::toNarrow(wide.data(), wide.size()) != text) __builtin_trap();
    return 0;
}
