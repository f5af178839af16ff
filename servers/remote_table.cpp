#include "servers/remote_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tickora::servers {

RemoteTable::Stored RemoteTable::store(const std::string& scrip, Fields fields, const std::string& ticker) {
    if (fields.size() > kFieldLimit) return Stored::Refused;
    const auto held = values_.find(scrip);
    if (held == values_.end()) {
        if (values_.size() >= kScripLimit) return Stored::Refused;
        values_.emplace(scrip, std::move(fields));
        if (!ticker.empty()) nameTicker(scrip, ticker);
        return Stored::Changed;
    }
    const bool tickerNamed = !ticker.empty() && nameTicker(scrip, ticker);
    if (held->second == fields) return tickerNamed ? Stored::Changed : Stored::Unchanged;
    held->second = std::move(fields);
    return Stored::Changed;
}

bool RemoteTable::nameTicker(const std::string& scrip, const std::string& ticker) {
    const auto own = tickerOfScrip_.find(scrip);
    if (own != tickerOfScrip_.end()) {
        if (own->second == ticker) return false;
        scripOfTicker_.erase(own->second);
    }
    // A ticker another scrip had (two scrips of one ticker) goes to the one
    // whose values came last.
    const auto other = scripOfTicker_.find(ticker);
    if (other != scripOfTicker_.end()) tickerOfScrip_.erase(other->second);
    scripOfTicker_[ticker] = scrip;
    tickerOfScrip_[scrip] = ticker;
    return true;
}

void RemoteTable::connect(LONG topicId, const std::string& name, const std::string& field) {
    disconnect(topicId);
    topics_[topicId] = {name, field};
    topicsOfName_[name].insert(topicId);
}

void RemoteTable::disconnect(LONG topicId) {
    const auto topic = topics_.find(topicId);
    if (topic == topics_.end()) return;
    const auto ofName = topicsOfName_.find(topic->second.first);
    ofName->second.erase(topicId);
    if (ofName->second.empty()) topicsOfName_.erase(ofName);
    topics_.erase(topic);
}

const std::string& RemoteTable::scripOf(const std::string& name) const {
    // A scrip's topic string wins over another scrip's ticker of that text.
    if (values_.contains(name)) return name;
    const auto byTicker = scripOfTicker_.find(name);
    return byTicker == scripOfTicker_.end() ? name : byTicker->second;
}

std::vector<TopicValues::Pending> RemoteTable::valuesOf(const std::string& name) const {
    std::vector<TopicValues::Pending> values;
    const std::string& scrip = scripOf(name);
    const auto held = values_.find(scrip);
    if (held == values_.end()) return values;
    std::vector<LONG> topicIds;
    const auto addTopicsOf = [&](const std::string& named) {
        const auto ofName = topicsOfName_.find(named);
        if (ofName == topicsOfName_.end()) return;
        topicIds.insert(topicIds.end(), ofName->second.begin(), ofName->second.end());
    };
    addTopicsOf(scrip);
    const auto ticker = tickerOfScrip_.find(scrip);
    if (ticker != tickerOfScrip_.end() && ticker->second != scrip && !values_.contains(ticker->second)) {
        addTopicsOf(ticker->second);
    }
    std::sort(topicIds.begin(), topicIds.end());
    for (const LONG topicId : topicIds) {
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
