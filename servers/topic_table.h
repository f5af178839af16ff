#pragma once
// What a server keeps for each topic, by the id its client chose. Clients
// hand out their ids densely from 0, so ids up to a limit index a table
// (nothing per topic but the value); any other id is kept in a map.

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "platform/com.h"

namespace tickora::servers {

template <typename Value>
class TopicTable {
public:
    // Null for an id without a value.
    Value* find(LONG topicId) {
        if (!inTable(topicId)) {
            const auto found = others_.find(topicId);
            return found == others_.end() ? nullptr : &found->second;
        }
        const auto at = static_cast<std::size_t>(topicId);
        return at < table_.size() && table_[at] ? &*table_[at] : nullptr;
    }
    void set(LONG topicId, Value value) {
        if (!inTable(topicId)) {
            others_.insert_or_assign(topicId, std::move(value));
            return;
        }
        const auto at = static_cast<std::size_t>(topicId);
        if (at >= table_.size()) table_.resize(at + 1);
        table_[at] = std::move(value);
    }
    void erase(LONG topicId) {
        if (!inTable(topicId)) {
            others_.erase(topicId);
        } else if (static_cast<std::size_t>(topicId) < table_.size()) {
            table_[static_cast<std::size_t>(topicId)].reset();
        }
    }

private:
    static constexpr LONG kTableLimit = 1 << 20;
    static bool inTable(LONG topicId) { return topicId >= 0 && topicId < kTableLimit; }

    std::vector<std::optional<Value>> table_;
    std::map<LONG, Value> others_;
};

}  // namespace tickora::servers
