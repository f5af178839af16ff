#include "rtd/given_trade_times.h"

#include <cassert>
#include <cstddef>

#include "quotes/record_label.h"
#include "quotes/topic_map.h"

namespace tickora {

ValueBatch withGivenTradeTimes(ValueBatch&& batch, const std::vector<Accumulator::GivenTradeTime>& given) {
    if (given.empty()) return std::move(batch);
    std::vector<BatchEntry> entries = std::move(batch).release();
    std::vector<BatchEntry> merged;
    merged.reserve(entries.size() + given.size());
    std::size_t next = 0;
    const auto timeEntry = [](const Accumulator::GivenTradeTime& trade) {
        return BatchEntry{topicIdFor(trade.scrip, TopicField::LTT),
                          TopicValue::ofText(clockTimeText(trade.instant, BarPeriod::Tick).view())};
    };
    for (BatchEntry& entry : entries) {
        while (next < given.size() && topicIdFor(given[next].scrip, TopicField::LTT) < entry.topicId) {
            merged.push_back(timeEntry(given[next++]));
        }
        if (next < given.size() && topicIdFor(given[next].scrip, TopicField::LTT) == entry.topicId) {
            merged.push_back(timeEntry(given[next++]));
        } else {
            merged.push_back(std::move(entry));
        }
    }
    while (next < given.size()) merged.push_back(timeEntry(given[next++]));
    assert(next == given.size());
    return ValueBatch(std::move(merged));
}

}  // namespace tickora
