#pragma once
// The values of one refresh: at most one per topic id, in ascending id
// order. Topic ids are dense, so the batch is a sorted vector rather than
// a node-based map.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/automation.h"

namespace tickora {

using TopicValue = platform::OwnedVariant;

struct BatchEntry {
    std::int32_t topicId;
    TopicValue value;
};

class ValueBatch {
public:
    ValueBatch() = default;
    explicit ValueBatch(std::vector<BatchEntry> ascendingUniqueEntries) : entries_(std::move(ascendingUniqueEntries)) {}

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    // The entries, taken out of the batch.
    std::vector<BatchEntry> release() && { return std::move(entries_); }

private:
    std::vector<BatchEntry> entries_;
};

}  // namespace tickora
