#pragma once
// The values a server has for its client's next refresh, in the order they
// were produced, duplicates included; handed over as the two-row array of
// RefreshData (row 0 the topic ids, row 1 the values), or laid out N x 2
// (column 0 the ids, column 1 the values) as some servers do. The server's
// thread adds while the client's refresh takes, each under the object's own
// lock.

#include <unordered_map>
#include <vector>

#include "platform/automation.h"
#include "platform/sync.h"

namespace tickora::servers {

class TopicValues {
public:
    struct Pending {
        LONG topicId;
        platform::OwnedVariant value;
    };
    // Every value in the order produced (duplicates included), or, as real
    // RTD servers do, only the latest of each topic: a client that falls
    // behind then gets fewer values, and the queue is bounded by the topics.
    enum class Keep { EveryValue, LatestPerTopic };

    explicit TopicValues(Keep keep = Keep::EveryValue) : keep_(keep) {}

    void add(LONG topicId, platform::OwnedVariant value) {
        std::vector<Pending> one;
        one.push_back({topicId, std::move(value)});
        addAll(std::move(one));
    }
    // Adds values together, so that no refresh sees only some of them.
    void addAll(std::vector<Pending> values) {
        platform::LockGuard lock(mutex_);
        for (auto& value : values) {
            if (keep_ == Keep::LatestPerTopic) {
                const auto [slot, added] = slotOf_.emplace(value.topicId, pending_.size());
                if (!added) {
                    pending_[slot->second].value = std::move(value.value);
                    continue;
                }
            }
            pending_.push_back(std::move(value));
        }
    }
    bool empty() const {
        platform::LockGuard lock(mutex_);
        return pending_.empty();
    }
    // The arrays from now on are laid out N x 2.
    void layTopicsAlongTheFirstDimension() {
        platform::LockGuard lock(mutex_);
        topicsAlongFirst_ = true;
    }
    // Moves every pending value into a new array.
    HRESULT takeArray(LONG* topicCount, SAFEARRAY** array);

private:
    const Keep keep_;
    mutable platform::Lock mutex_;
    bool topicsAlongFirst_ TICKORA_GUARDED_BY(mutex_) = false;
    std::vector<Pending> pending_ TICKORA_GUARDED_BY(mutex_);
    // LatestPerTopic: where each topic waits.
    std::unordered_map<LONG, std::size_t> slotOf_ TICKORA_GUARDED_BY(mutex_);
};

}  // namespace tickora::servers
