#pragma once
// Number topics whose text is not wholly a number ("24,355.05", "0x1A",
// "12abc"): such a value is dropped before it is filed, so its field keeps
// its last value (a price is not taken), counted, and said at each scrip's
// first.

#include <cstdint>
#include <vector>

#include "config/scrip_info.h"
#include "platform/com.h"
#include "quotes/topic_map.h"

namespace tickora {

// The update thread's own.
class UnreadableValues {
public:
    explicit UnreadableValues(std::int32_t scripCount);

    // True when the value of the scrip's field is to be dropped: a text
    // that holds a number it cannot read whole. Trade times are texts of
    // their own, never dropped here.
    // Integers and doubles, the values servers send most, need no call.
    bool drops(std::int32_t scrip, const ScripInfo& info, TopicField field, const VARIANT& value) {
        return value.vt == VT_BSTR && field != TopicField::LTT && dropsText(scrip, info, field, value);
    }

private:
    bool dropsText(std::int32_t scrip, const ScripInfo& info, TopicField field, const VARIANT& value);

    std::vector<bool> shown_;  // by scrip
    std::uint64_t count_ = 0;  // of every scrip so far
};

}  // namespace tickora
