#pragma once
// Every topic the client has asked for, connected or not, with its topic
// name and field text, so that the topics can be connected again to a
// server made anew. The ids are dense from 0 and a scrip's name and the
// field texts repeat across topics: a table by id holds two numbers each,
// standing for texts kept once.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tickora {

class Subscriptions {
public:
    Subscriptions() = default;
    // numbers_ looks into texts_: a copy would look into the original's.
    Subscriptions(const Subscriptions&) = delete;
    Subscriptions& operator=(const Subscriptions&) = delete;
    Subscriptions(Subscriptions&&) = default;
    Subscriptions& operator=(Subscriptions&&) = default;

    // Replaces what was asked for under the id.
    void add(std::int32_t topicId, const std::string& topicName, const std::string& fieldText);

    // Calls visit(id, topic name, field text) for every topic, ascending by
    // id; stops at the first call that returns false.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        auto other = others_.begin();
        for (; other != others_.end() && other->first < 0; ++other) {
            if (!visitOne(visit, other->first, other->second)) return;
        }
        for (std::size_t at = 0; at < table_.size(); ++at) {
            if (table_[at].name == kNone) continue;
            if (!visitOne(visit, static_cast<std::int32_t>(at), table_[at])) return;
        }
        for (; other != others_.end(); ++other) {
            if (!visitOne(visit, other->first, other->second)) return;
        }
    }

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    // Ids this far from 0 are no scrip's: they are kept apart.
    static constexpr std::int32_t kTableLimit = 1 << 20;
    struct Texts {
        std::uint32_t name = kNone;
        std::uint32_t field = kNone;
    };

    std::uint32_t textNumber(const std::string& text);
    template <typename Visit>
    bool visitOne(Visit& visit, std::int32_t id, const Texts& texts) const {
        return visit(id, texts_[texts.name], texts_[texts.field]);
    }

    std::vector<Texts> table_;  // by id
    std::map<std::int32_t, Texts> others_;
    // By number; a deque keeps each text where it is, so that numbers_
    // looks them up without a copy of its own.
    std::deque<std::string> texts_;
    std::unordered_map<std::string_view, std::uint32_t> numbers_;
};

}  // namespace tickora
