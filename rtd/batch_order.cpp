#include "rtd/batch_order.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace tickora {

void BatchOrder::order() {
    replaced_.clear();
    ordered_ = columns_;
    const bool ascending = std::adjacent_find(columns_.begin(), columns_.end(), [](const Column& a, const Column& b) {
                               return a.topicId >= b.topicId;
                           }) == columns_.end();
    if (ascending) return;  // nothing to order or merge
    const std::optional<std::int32_t> highest = highestPlaceable();
    ordered_ = highest ? placeByGroups(*highest) : sortById();
}

std::optional<std::int32_t> BatchOrder::highestPlaceable() const {
    std::int32_t highest = 0;
    for (const Column& column : columns_) {
        if (column.topicId < 0 || column.topicId >= kPlacedLimit) return std::nullopt;
        highest = std::max(highest, column.topicId);
    }
    return highest;
}

namespace {

// The scratch's room for `size` elements.
template <typename T>
T* atLeast(std::vector<T>& scratch, std::size_t size) {
    if (scratch.size() < size) scratch.resize(size);
    return scratch.data();
}

}  // namespace

// Each column goes to its group's place for its id, in the server's order,
// so that a later column of an id replaces the one before it there.
std::span<const BatchOrder::Column> BatchOrder::placeByGroups(std::int32_t highest) {
    if (++refresh_ == 0) {
        // The counter went round: no slot may seem to be this refresh's.
        std::fill(slots_.begin(), slots_.end(), Slot{});
        refresh_ = 1;
    }
    const std::size_t count = columns_.size();
    Slot* const slots = atLeast(slots_, static_cast<std::size_t>(highest >> kGroupShift) + 1);
    Group* const groups = atLeast(groups_, count);
    std::int32_t* const groupsMet = atLeast(groupsMet_, count);
    std::uint32_t groupCount = 0;
    for (std::uint32_t at = 0; at < count; ++at) {
        const std::int32_t id = columns_[at].topicId;
        Slot& slot = slots[id >> kGroupShift];
        if (slot.refresh != refresh_) {
            slot = {refresh_, groupCount};
            std::fill(std::begin(groups[groupCount].column), std::end(groups[groupCount].column), kNone);
            groupsMet[groupCount++] = id >> kGroupShift;
        }
        std::uint32_t& place = groups[slot.group].column[id & ((1 << kGroupShift) - 1)];
        if (place != kNone) replaced_.push_back({columns_[place].cell, columns_[at].cell});
        place = at;
    }
    if (!std::is_sorted(groupsMet, groupsMet + groupCount)) std::sort(groupsMet, groupsMet + groupCount);
    Column* const placed = atLeast(placed_, count);
    std::size_t kept = 0;
    for (std::uint32_t i = 0; i < groupCount; ++i) {
        for (const std::uint32_t place : groups[slots[groupsMet[i]].group].column) {
            if (place != kNone) placed[kept++] = columns_[place];
        }
    }
    return {placed, kept};
}

// Ids no table holds (negative, or far from 0): a stable sort, the
// replaced columns listed in the server's order all the same.
std::span<const BatchOrder::Column> BatchOrder::sortById() {
    std::vector<std::uint32_t> order(columns_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return columns_[a].topicId < columns_[b].topicId; });
    std::vector<std::pair<std::uint32_t, Replaced>> replaced;  // (later column, pair)
    placed_.clear();
    for (const std::uint32_t at : order) {
        const Column& column = columns_[at];
        if (!placed_.empty() && placed_.back().topicId == column.topicId) {
            replaced.emplace_back(at, Replaced{placed_.back().cell, column.cell});
            placed_.back() = column;
        } else {
            placed_.push_back(column);
        }
    }
    std::sort(replaced.begin(), replaced.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [at, pair] : replaced) replaced_.push_back(pair);
    return placed_;
}

}  // namespace tickora
