#include "servers/remote_table.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tickora::servers {

RemoteTable::Stored RemoteTable::store(const std::string& scrip, Fields fields) {
    if (fields.size() > kFieldLimit) return Stored::Refused;
    const auto held = values_.find(scrip);
    if (held == values_.end()) {
        if (values_.size() >= kScripLimit) return Stored::Refused;
        values_.emplace(scrip, std::move(fields));
        return Stored::Changed;
    }
    if (held->second == fields) return Stored::Unchanged;
    held->second = std::move(fields);
    return Stored::Changed;
}

void RemoteTable::connect(LONG topicId, const std::string& scrip, const std::string& field) {
    disconnect(topicId);
    topics_[topicId] = {scrip, field};
    topicsOfScrip_[scrip].insert(topicId);
}

void RemoteTable::disconnect(LONG topicId) {
    const auto topic = topics_.find(topicId);
    if (topic == topics_.end()) return;
    const auto ofScrip = topicsOfScrip_.find(topic->second.first);
    ofScrip->second.erase(topicId);
    if (ofScrip->second.empty()) topicsOfScrip_.erase(ofScrip);
    topics_.erase(topic);
}

std::vector<TopicValues::Pending> RemoteTable::valuesOf(const std::string& scrip) const {
    std::vector<TopicValues::Pending> values;
    const auto held = values_.find(scrip);
    const auto ofScrip = topicsOfScrip_.find(scrip);
    if (held == values_.end() || ofScrip == topicsOfScrip_.end()) return values;
    for (const LONG topicId : ofScrip->second) {
        const auto value = held->second.find(topics_.at(topicId).second);
        if (value != held->second.end()) values.push_back({topicId, servedValue(value->second)});
    }
    return values;
}

platform::OwnedVariant servedValue(const std::string& text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    std::int64_t integer = 0;
    const auto [integerEnd, integerError] = std::from_chars(begin, end, integer);
    if (integerError == std::errc() && integerEnd == end && integer >= std::numeric_limits<LONG>::min() &&
        integer <= std::numeric_limits<LONG>::max()) {
        return platform::OwnedVariant::ofInteger(static_cast<LONG>(integer));
    }
    double real = 0;
    const auto [realEnd, realError] = std::from_chars(begin, end, real);
    if (!text.empty() && realError == std::errc() && realEnd == end && std::isfinite(real)) {
        return platform::OwnedVariant::ofDouble(real);
    }
    return platform::OwnedVariant::ofText(text);
}

}  // namespace tickora::servers
