#include "servers/replay_script.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <unordered_map>

#include "rtd/replay_text.h"

namespace tickora::servers {
namespace {

using replay::parseReal;
using replay::parseValue;
using replay::parseWhole;
using replay::trimmed;

// The text up to the next "|", consumed; nothing when there is no "|".
std::optional<std::string_view> nextPiece(std::string_view& rest) {
    const auto bar = rest.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    const auto piece = rest.substr(0, bar);
    rest.remove_prefix(bar + 1);
    return piece;
}

// The place of each topic in the script's table, by its "NAME|FIELD" text.
class TopicTable {
public:
    explicit TopicTable(std::vector<ReplayTopic>& topics) : topics_(topics) {}

    std::uint32_t placeOf(std::string_view name, std::string_view field, std::string_view both) {
        const auto found = placeByText_.find(both);
        if (found != placeByText_.end()) return found->second;
        const auto place = static_cast<std::uint32_t>(topics_.size());
        topics_.push_back({std::string(name), std::string(field)});
        placeByText_.emplace(std::string(both), place);
        return place;
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::vector<ReplayTopic>& topics_;
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> placeByText_;
};

std::optional<std::string> parseItem(std::string_view line, ReplayItem& item, TopicTable& topics) {
    std::string_view rest = line;
    if (rest.starts_with("@")) {
        rest.remove_prefix(1);
        const auto id = nextPiece(rest);
        if (!id || !parseWhole(*id, item.rawId)) return "bad topic id";
        item.byRawId = true;
    } else if (rest.starts_with("topic ")) {
        rest.remove_prefix(6);
        const std::string_view strings = rest;
        const auto name = nextPiece(rest);
        const auto field = name ? nextPiece(rest) : std::nullopt;
        if (!field) return "expected topic name|field text|type|value";
        item.topic = topics.placeOf(*name, *field, strings.substr(0, name->size() + 1 + field->size()));
    } else {
        return "expected a value line or end";
    }
    std::string_view type;
    if (const auto piece = nextPiece(rest)) {
        type = trimmed(*piece);
    } else {
        type = trimmed(rest);  // null and empty need no value
        rest = {};
    }
    return parseValue(type, rest, item.value);
}

std::optional<ReplayFault::Kind> faultNamed(std::string_view word) {
    using Kind = ReplayFault::Kind;
    static constexpr std::pair<std::string_view, Kind> kFaults[] = {{"fail refresh", Kind::FailRefresh},
                                                                    {"malformed refresh", Kind::MalformedRefresh},
                                                                    {"hang refresh", Kind::HangRefresh},
                                                                    {"die", Kind::Die}};
    for (const auto& [name, kind] : kFaults) {
        if (word == name) return kind;
    }
    return std::nullopt;
}

std::variant<ReplayScript, ReplayError> parseLines(std::string_view text) {
    ReplayScript script;
    TopicTable topics(script.topics);
    std::optional<ReplayBatch> open;
    int openedAt = 0;  // the line of the open batch's "batch"
    int lineNumber = 0;
    bool repeatSeen = false;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        const std::string_view raw = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++lineNumber;
        // A value runs to the end of the line, so only the line end and
        // the blanks before the item are dropped from it.
        std::string_view line = raw.ends_with('\r') ? raw.substr(0, raw.size() - 1) : raw;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        const auto word = trimmed(line);
        if (word.empty() || word.starts_with("#")) continue;
        if (repeatSeen) return ReplayError{lineNumber, "repeat must be the last line"};
        if (open) {
            if (word == "end") {
                script.steps.emplace_back(std::move(*open));
                open.reset();
                continue;
            }
            ReplayItem item;
            if (auto problem = parseItem(line, item, topics)) {
                return ReplayError{lineNumber, *problem};
            }
            open->items.push_back(std::move(item));
        } else if (word == "batch") {
            open.emplace();
            openedAt = lineNumber;
        } else if (word == "repeat") {
            repeatSeen = true;
            script.repeat = true;
        } else if (word == "transpose") {
            script.steps.emplace_back(ReplayTranspose{});
        } else if (const auto fault = faultNamed(word)) {
            script.steps.emplace_back(ReplayFault{*fault});
        } else if (word.starts_with("pace ")) {
            if (!parseReal(word.substr(5), script.pace) || !(script.pace >= 0) || script.pace > 1e6) {
                return ReplayError{lineNumber, "bad pace"};
            }
        } else if (word.starts_with("journal ")) {
            script.journalPath = std::string(trimmed(word.substr(8)));
        } else if (word.starts_with("refuse start ")) {
            if (!parseWhole(word.substr(13), script.refusedStarts) || script.refusedStarts < 0) {
                return ReplayError{lineNumber, "bad refuse start"};
            }
        } else if (word.starts_with("refuse topic ")) {
            std::string_view rest = word.substr(13);
            const auto name = nextPiece(rest);
            if (!name || rest.empty()) return ReplayError{lineNumber, "expected refuse topic name|field text"};
            script.refusedTopics.emplace_back(std::string(*name), std::string(rest));
        } else if (word.starts_with("wait ") || word.starts_with("wait\t")) {
            ReplayWait wait;
            if (!parseWhole(word.substr(5), wait.milliseconds) || wait.milliseconds < 0) {
                return ReplayError{lineNumber, "bad wait"};
            }
            script.steps.emplace_back(wait);
        } else {
            return ReplayError{lineNumber, "unknown line"};
        }
    }
    // A batch without its end is the torn last write of a recording.
    if (open) script.cutShortAt = openedAt;
    return script;
}

}  // namespace

std::variant<ReplayScript, ReplayError> parseReplayScript(std::string_view text) {
    auto result = parseLines(text);
    const auto* error = std::get_if<ReplayError>(&result);
    if (!error || text.empty() || text.back() == '\n') return result;
    // A last line without its line end that does not read is what a write
    // stopped part-way leaves: the script is what comes before it.
    const std::size_t lastLineStart = text.rfind('\n') + 1;  // 0 when there is one line
    if (error->line != static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1) return result;
    const int tornLine = error->line;
    auto shorter = parseLines(text.substr(0, lastLineStart));
    if (auto* script = std::get_if<ReplayScript>(&shorter); script && script->cutShortAt == 0)
        script->cutShortAt = tornLine;
    return shorter;
}

}  // namespace tickora::servers
