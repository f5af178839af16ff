#include "rtd/subscriptions.h"

namespace tickora {

void Subscriptions::add(std::int32_t topicId, const std::string& topicName, const std::string& fieldText) {
    const Texts texts{textNumber(topicName), textNumber(fieldText)};
    if (topicId < 0 || topicId >= kTableLimit) {
        others_[topicId] = texts;
        return;
    }
    const auto at = static_cast<std::size_t>(topicId);
    if (at >= table_.size()) table_.resize(at + 1);
    table_[at] = texts;
}

std::uint32_t Subscriptions::textNumber(const std::string& text) {
    if (const auto found = numbers_.find(text); found != numbers_.end()) return found->second;
    const auto number = static_cast<std::uint32_t>(texts_.size());
    numbers_.emplace(texts_.emplace_back(text), number);
    return number;
}

}  // namespace tickora
