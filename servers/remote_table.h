#pragma once
// What Tickora.Remote serves: the last values of every scrip of the desk
// feed, by the scrip's topic string and each field's topic string, as the
// publisher's retained "last" messages carry them, and the client's topics
// that stand for them. A client may name a scrip by its ticker too (the
// topic level its messages come under): a name that is a scrip's topic
// string stands for that scrip, any other name for the scrip whose ticker
// it is. A value that reads as a number is served as one (a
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
    // The scrip's values as the publisher now has them, under its ticker
    // when one is given: they replace what the table held for it, and the
    // ticker stands for this scrip from now on (for no other: one ticker,
    // one scrip). Refused when the scrip is new and the table full, or when
    // it has more than kFieldLimit fields. Changed too when the values are
    // the same but the ticker is new to them.
    Stored store(const std::string& scrip, Fields fields, const std::string& ticker = {});

    // The client's topic now stands for the field of the scrip it names
    // (its topic string or its ticker), now or once that scrip's values come.
    void connect(LONG topicId, const std::string& name, const std::string& field);
    void disconnect(LONG topicId);

    // The scrip a client's name stands for now: the name itself when it is
    // a scrip's topic string or nothing is known by it, else the scrip whose
    // ticker it is.
    const std::string& scripOf(const std::string& name) const;

    // Every connected topic of the scrip the name stands for that has a
    // value, with that value: all of them together, as a terminal sends a
    // trade (the client commits a scrip's values at its last traded price).
    std::vector<TopicValues::Pending> valuesOf(const std::string& name) const;

    std::size_t scripCount() const { return values_.size(); }

private:
    using Topic = std::pair<std::string, std::string>;  // (name, field)

    // Whether the ticker now stands for the scrip; false when it did already.
    bool nameTicker(const std::string& scrip, const std::string& ticker);

    std::map<std::string, Fields> values_;
    // Each ticker stands for one scrip and each scrip has one ticker, so
    // neither outgrows the scrips held.
    std::map<std::string, std::string> scripOfTicker_;
    std::map<std::string, std::string> tickerOfScrip_;
    std::map<LONG, Topic> topics_;  // by topic id
    std::map<std::string, std::set<LONG>> topicsOfName_;
};

// The value as a server would deliver it: "25" as the integer 25, "101.5"
// or "3000000000" as a double, "09:15:02" (or anything that is not wholly
// a finite number) as text.
platform::OwnedVariant servedValue(const std::string& text);

}  // namespace tickora::servers
