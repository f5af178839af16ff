#include "servers/replay_arrays.h"

#include <cstring>
#include <utility>

namespace tickora::servers {
namespace {

ReplayArray newArray(LONG topics, bool topicsAlongFirst) {
    const auto count = static_cast<ULONG>(topics);
    SAFEARRAYBOUND rows[] = {{2, 0}, {count, 0}};
    SAFEARRAYBOUND columns[] = {{count, 0}, {2, 0}};
    ReplayArray made;
    made.array.reset(SafeArrayCreate(VT_VARIANT, 2, topicsAlongFirst ? columns : rows));
    made.topics = made.array.get() ? topics : 0;
    made.topicsAlongFirst = topicsAlongFirst;
    return made;
}

// The cell of a topic's id (part 0) or value (part 1) in a locked array.
VARIANT& cellOf(const ReplayArray& made, LONG topic, LONG part) {
    LONG indices[] = {part, topic};
    if (made.topicsAlongFirst) std::swap(indices[0], indices[1]);
    void* cell = nullptr;
    SafeArrayPtrOfIndex(made.array.get(), indices, &cell);
    return *static_cast<VARIANT*>(cell);
}

// Moves a value into a cell of a new array, which holds VT_EMPTY.
void moveInto(VARIANT& cell, VARIANT& value) {
    cell = value;
    VariantInit(&value);
}

platform::OwnedVariant toVariant(const ReplayValue& value) {
    using Type = ReplayValue::Type;
    platform::OwnedVariant variant;
    VARIANT& v = variant.get();
    switch (value.type) {
        case Type::I4: return platform::OwnedVariant::ofInteger(value.integer);
        case Type::R8: return platform::OwnedVariant::ofDouble(value.real);
        case Type::Str: return platform::OwnedVariant::ofText(value.text);
        case Type::Null: v.vt = VT_NULL; break;
        case Type::Bool:
            v.vt = VT_BOOL;
            v.boolVal = value.boolean ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case Type::Empty: break;
        case Type::Other:
            std::memset(&v, 0, sizeof v);
            v.vt = value.otherType;
            break;
    }
    return variant;
}

}  // namespace

ReplayArray replayArrayOf(const std::vector<LONG>& ids, const std::vector<const ReplayValue*>& values,
                          bool topicsAlongFirst) {
    ReplayArray made = newArray(static_cast<LONG>(ids.size()), topicsAlongFirst);
    if (!made.array.get()) return made;
    const platform::SafeArrayLockGuard lock(made.array.get());
    for (LONG topic = 0; topic < made.topics; ++topic) {
        VARIANT& id = cellOf(made, topic, 0);
        id.vt = VT_I4;
        id.lVal = ids[static_cast<std::size_t>(topic)];
        platform::OwnedVariant value = toVariant(*values[static_cast<std::size_t>(topic)]);
        moveInto(cellOf(made, topic, 1), value.get());
    }
    return made;
}

ReplayArray mergedArray(std::deque<ReplayArray>& ready, bool topicsAlongFirst) {
    if (ready.size() == 1) return std::move(ready.front());
    if (!ready.empty()) topicsAlongFirst = ready.back().topicsAlongFirst;
    LONG topics = 0;
    for (const ReplayArray& part : ready) topics += part.topics;
    ReplayArray merged = newArray(topics, topicsAlongFirst);
    if (!merged.array.get()) return merged;
    const platform::SafeArrayLockGuard lock(merged.array.get());
    LONG at = 0;
    for (ReplayArray& part : ready) {
        const platform::SafeArrayLockGuard partLock(part.array.get());
        for (LONG topic = 0; topic < part.topics; ++topic, ++at) {
            for (LONG cell = 0; cell < 2; ++cell) moveInto(cellOf(merged, at, cell), cellOf(part, topic, cell));
        }
    }
    return merged;
}

}  // namespace tickora::servers
