#pragma once
// The topic ids the RTD client has connected. A refresh asks of every
// value whether its id is among them: Tickora's ids are dense from 0 (8 per
// scrip), so the answer is one look at a table of a byte per id; ids far
// from 0, which no scrip of ours has, are kept in an ordered set.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <vector>

namespace tickora {

class ConnectedTopics {
public:
    ConnectedTopics() = default;
    ConnectedTopics(std::initializer_list<std::int32_t> ids) {
        for (const std::int32_t id : ids) insert(id);
    }

    void insert(std::int32_t id) {
        if (!inTable(id)) {
            count_ += others_.insert(id).second ? 1 : 0;
            return;
        }
        const auto at = static_cast<std::size_t>(id);
        if (at >= table_.size()) table_.resize(at + 1, 0);
        count_ += table_[at] ? 0 : 1;
        table_[at] = 1;
    }
    void erase(std::int32_t id) {
        if (!inTable(id)) {
            count_ -= others_.erase(id);
            return;
        }
        const auto at = static_cast<std::size_t>(id);
        if (at >= table_.size() || !table_[at]) return;
        table_[at] = 0;
        --count_;
    }
    void clear() {
        others_.clear();
        table_.clear();
        count_ = 0;
    }
    bool empty() const { return count_ == 0; }

    bool contains(std::int32_t id) const {
        if (!inTable(id)) return others_.count(id) > 0;
        return static_cast<std::size_t>(id) < table_.size() && table_[static_cast<std::size_t>(id)];
    }
    // Every id, ascending.
    std::vector<std::int32_t> ids() const {
        std::vector<std::int32_t> ids;
        ids.reserve(count_);
        auto other = others_.begin();
        for (; other != others_.end() && *other < 0; ++other) ids.push_back(*other);
        for (std::size_t at = 0; at < table_.size(); ++at) {
            if (table_[at]) ids.push_back(static_cast<std::int32_t>(at));
        }
        ids.insert(ids.end(), other, others_.end());
        return ids;
    }

private:
    // Ids this far from 0 are no scrip's: they stay out of the table.
    static constexpr std::int32_t kTableLimit = 1 << 20;
    static bool inTable(std::int32_t id) { return id >= 0 && id < kTableLimit; }

    std::vector<std::uint8_t> table_;  // 1 for a connected id
    std::set<std::int32_t> others_;
    std::size_t count_ = 0;
};

}  // namespace tickora
