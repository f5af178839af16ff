#pragma once
// The values a server has for its client's next refresh, in the order they
// were produced, duplicates included; handed over as the two-row array of
// RefreshData (row 0 the topic ids, row 1 the values).

#include "platform/automation.h"

#include <mutex>
#include <vector>

namespace tickora::servers {

class TopicValues {
public:
    struct Pending {
        LONG topicId;
        platform::OwnedVariant value;
    };

    void add(LONG topicId, platform::OwnedVariant value) {
        std::lock_guard lock(mutex_);
        pending_.push_back({topicId, std::move(value)});
    }
    // Adds values together, so that no refresh sees only some of them.
    void addAll(std::vector<Pending> values) {
        std::lock_guard lock(mutex_);
        for (auto& value : values) pending_.push_back(std::move(value));
    }
    bool empty() const {
        std::lock_guard lock(mutex_);
        return pending_.empty();
    }
    // Moves every pending value into a new array.
    HRESULT takeArray(LONG* topicCount, SAFEARRAY** array);

private:
    mutable std::mutex mutex_;
    std::vector<Pending> pending_;
};

}  // namespace tickora::servers
