#pragma once
// What Tickora.Remote serves: the last values of every scrip of the desk
// feed, by the scrip's topic string and each field's topic string, as the
// publisher's retained "last" messages carry them, and the client's topics
// that stand for them. A value that reads as a number is served as one (a
// 32-bit integer, else a double), anything else (the trade time) as text,
// as a terminal's server delivers them.
//
// The broker decides what arrives, so the table is bounded: at most
// kScripLimit scrips and kFieldLimit fields a scrip; what does not fit is
// refused, and the caller counts it. Not locked: its owner guards it.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "desk/last_payload.h"
#include "platform/automation.h"
#include "servers/topic_values.h"

namespace tickora::servers {

class RemoteTable {
public:
    static constexpr std::size_t kScripLimit = 20000;
    static constexpr std::size_t kFieldLimit = kLastFieldLimit;

    // A scrip's values: field topic string to value text.
    using Fields = std::map<std::string, std::string>;

    enum class Stored { Changed, Unchanged, Refused };
    // The scrip's values as the publisher now has them: they replace what
    // the table held for it. Refused when the scrip is new and the table
    // full, or when it has more than kFieldLimit fields.
    Stored store(const std::string& scrip, Fields fields);

    // The client's topic now stands for the scrip's field.
    void connect(LONG topicId, const std::string& scrip, const std::string& field);
    void disconnect(LONG topicId);

    // Every connected topic of the scrip that has a value, with that value:
    // all of them together, as a terminal sends a trade (the client commits
    // a scrip's values at its last traded price).
    std::vector<TopicValues::Pending> valuesOf(const std::string& scrip) const;

    std::size_t scripCount() const { return values_.size(); }

private:
    using Topic = std::pair<std::string, std::string>;  // (scrip, field)

    std::map<std::string, Fields> values_;
    std::map<LONG, Topic> topics_;  // by topic id
    std::map<std::string, std::set<LONG>> topicsOfScrip_;
};

// The value as a server would deliver it: "25" as the integer 25, "101.5"
// or "3000000000" as a double, "09:15:02" (or anything that is not wholly
// a finite number) as text.
platform::OwnedVariant servedValue(const std::string& text);

}  // namespace tickora::servers
