#pragma once
// The topic ids the RTD client has connected. A refresh asks of every
// value whether its id is among them: Tickora's ids are dense from 0 (8 per
// scrip), so the answer is one look at a table; other ids are looked up in
// the ordered set that also keeps them all in order.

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
        ids_.insert(id);
        if (!inTable(id)) return;
        const auto at = static_cast<std::size_t>(id);
        if (at >= table_.size()) table_.resize(at + 1, false);
        table_[at] = true;
    }
    void erase(std::int32_t id) {
        ids_.erase(id);
        if (inTable(id) && static_cast<std::size_t>(id) < table_.size()) table_[static_cast<std::size_t>(id)] = false;
    }
    void clear() {
        ids_.clear();
        table_.clear();
    }
    bool empty() const { return ids_.empty(); }
    auto begin() const { return ids_.begin(); }
    auto end() const { return ids_.end(); }
    const std::set<std::int32_t>& ids() const { return ids_; }

    bool contains(std::int32_t id) const {
        if (!inTable(id)) return ids_.count(id) > 0;
        return static_cast<std::size_t>(id) < table_.size() && table_[static_cast<std::size_t>(id)];
    }

private:
    // Ids this far from 0 are no scrip's: they stay out of the table.
    static constexpr std::int32_t kTableLimit = 1 << 20;
    static bool inTable(std::int32_t id) { return id >= 0 && id < kTableLimit; }

    std::set<std::int32_t> ids_;
    std::vector<bool> table_;
};

}  // namespace tickora
