#pragma once
// Topic ids: eight per scrip, id = 8 x scrip index + field kind.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"

namespace tickora {

enum class TopicField : std::int32_t {
    OI = 0,
    LTT = 1,
    VolumeToday = 2,
    Bid = 3,
    Ask = 4,
    BidQty = 5,
    AskQty = 6,
    LTP = 7,
};

inline constexpr std::int32_t kFieldsPerScrip = 8;

constexpr std::int32_t topicIdFor(std::int32_t scripIndex, TopicField field) {
    return kFieldsPerScrip * scripIndex + static_cast<std::int32_t>(field);
}

struct TopicEntry {
    std::int32_t scripIndex;
    TopicField field;
};

// Maps every id of every scrip back to (scrip, field). The ids are dense,
// so the map is a table indexed by id.
class TopicMap {
public:
    TopicMap() = default;
    explicit TopicMap(std::int32_t scripCount);

    // Nothing for an id that no scrip owns.
    std::optional<TopicEntry> lookup(std::int32_t topicId) const {
        if (topicId < 0 || topicId >= size()) return std::nullopt;
        const auto id = static_cast<std::uint32_t>(topicId);  // divided as unsigned: a shift and a mask
        return TopicEntry{static_cast<std::int32_t>(id / kFieldsPerScrip),
                          static_cast<TopicField>(id % kFieldsPerScrip)};
    }
    std::int32_t size() const { return kFieldsPerScrip * scripCount_; }

private:
    std::int32_t scripCount_ = 0;
};

// The topic-connect operation: id, the scrip's topic name, the field text.
using ConnectTopic = std::function<void(std::int32_t, const std::string&, const std::string&)>;

// Writes each scrip's ticker and connects its eight topics, the last traded
// price first.
void subscribeScrips(const Settings& settings, const ConnectTopic& connectTopic);

}  // namespace tickora
