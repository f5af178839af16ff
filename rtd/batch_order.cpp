#include "rtd/batch_order.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace tickora {

void BatchOrder::order() {
    replaced_.clear();
    ordered_ = &columns_;
    const bool ascending = std::adjacent_find(columns_.begin(), columns_.end(), [](const Column& a, const Column& b) {
                               return a.topicId >= b.topicId;
                           }) == columns_.end();
    if (ascending) return;  // nothing to order or merge
    if (placeable()) {
        placeByGroups();
    } else {
        sortById();
    }
    ordered_ = &placed_;
}

bool BatchOrder::placeable() const {
    return std::all_of(columns_.begin(), columns_.end(),
                       [](const Column& column) { return column.topicId >= 0 && column.topicId < kPlacedLimit; });
}

// Each column goes to its group's place for its id, in the server's order,
// so that a later column of an id replaces the one before it there.
void BatchOrder::placeByGroups() {
    if (++refresh_ == 0) {
        // The counter went round: no slot may seem to be this refresh's.
        std::fill(slots_.begin(), slots_.end(), Slot{});
        refresh_ = 1;
    }
    groups_.clear();
    groupsMet_.clear();
    for (std::uint32_t at = 0; at < columns_.size(); ++at) {
        const std::int32_t id = columns_[at].topicId;
        const std::int32_t number = id >> kGroupShift;
        if (static_cast<std::size_t>(number) >= slots_.size()) slots_.resize(static_cast<std::size_t>(number) + 1);
        Slot& slot = slots_[static_cast<std::size_t>(number)];
        if (slot.refresh != refresh_) {
            slot = {refresh_, static_cast<std::uint32_t>(groups_.size())};
            Group& group = groups_.emplace_back();
            std::fill(std::begin(group.column), std::end(group.column), kNone);
            groupsMet_.push_back(number);
        }
        std::uint32_t& place = groups_[slot.group].column[id & ((1 << kGroupShift) - 1)];
        if (place != kNone) replaced_.push_back({columns_[place].cell, columns_[at].cell});
        place = at;
    }
    if (!std::is_sorted(groupsMet_.begin(), groupsMet_.end())) std::sort(groupsMet_.begin(), groupsMet_.end());
    placed_.clear();
    for (const std::int32_t number : groupsMet_) {
        for (const std::uint32_t place : groups_[slots_[static_cast<std::size_t>(number)].group].column) {
            if (place != kNone) placed_.push_back(columns_[place]);
        }
    }
}

// Ids no table holds (negative, or far from 0): a stable sort, the
// replaced columns listed in the server's order all the same.
void BatchOrder::sortById() {
    std::vector<std::uint32_t> order(columns_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return columns_[a].topicId < columns_[b].topicId;
    });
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
    std::sort(replaced.begin(), replaced.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [at, pair] : replaced) replaced_.push_back(pair);
}

}  // namespace tickora
