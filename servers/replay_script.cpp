#include "servers/replay_script.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>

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

// The item of a value line; the topic's strings are left in `name` and
// `field`, to be placed once the value reads.
std::optional<std::string> parseItem(std::string_view line, ReplayItem& item, std::string_view& name,
                                     std::string_view& field) {
    std::string_view rest = line;
    if (rest.starts_with("@")) {
        rest.remove_prefix(1);
        const auto id = nextPiece(rest);
        if (!id || !parseWhole(*id, item.rawId)) return "bad topic id";
        item.byRawId = true;
    } else if (rest.starts_with("topic ")) {
        rest.remove_prefix(6);
        const auto namePiece = nextPiece(rest);
        const auto fieldPiece = namePiece ? nextPiece(rest) : std::nullopt;
        if (!fieldPiece) return "expected topic name|field text|type|value";
        name = *namePiece;
        field = *fieldPiece;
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

// What a step counts for in the read-ahead: a batch its values, any other
// step one.
std::size_t valuesIn(const ReplayStep& step) {
    const auto* batch = std::get_if<ReplayBatch>(&step);
    return batch && !batch->items.empty() ? batch->items.size() : 1;
}

// The text a file is read by at a time; a longer line makes it grow.
constexpr std::size_t kReadSize = 1 << 20;

}  // namespace

// The place of each topic in the script's table, by its name, then its
// field. A recording gives a scrip's fields one after another, so the name
// of the line before is looked up once, and its fields are few.
struct ReplayScriptReader::Place {
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    using Fields = std::vector<std::pair<std::string, std::uint32_t>>;
    std::unordered_map<std::string, Fields, Hash, std::equal_to<>> byName;
    std::string_view lastName;  // a key of byName, whose nodes stay put
    Fields* lastFields = nullptr;

    std::uint32_t of(std::string_view name, std::string_view field, std::vector<ReplayTopic>& topics) {
        if (!lastFields || name != lastName) {
            auto found = byName.find(name);
            if (found == byName.end()) found = byName.emplace(std::string(name), Fields()).first;
            lastName = found->first;
            lastFields = &found->second;
        }
        for (const auto& [text, place] : *lastFields) {
            if (text == field) return place;
        }
        const auto place = static_cast<std::uint32_t>(topics.size());
        topics.push_back({std::string(name), std::string(field)});
        lastFields->emplace_back(std::string(field), place);
        return place;
    }
};

ReplayScriptReader::ReplayScriptReader() : places_(std::make_unique<Place>()) {}

ReplayScriptReader::ReplayScriptReader(std::string_view text) : ReplayScriptReader() { text_ = unread_ = text; }

ReplayScriptReader::~ReplayScriptReader() = default;

std::unique_ptr<ReplayScriptReader> ReplayScriptReader::ofFile(const std::string& path) {
    std::unique_ptr<ReplayScriptReader> reader(new ReplayScriptReader());
    reader->file_.open(path, std::ios::binary);
    if (!reader->file_) return nullptr;
    reader->buffer_.resize(kReadSize);
    return reader;
}

void ReplayScriptReader::refill() {
    const std::size_t kept = unread_.size();
    if (kept > 0 && unread_.data() != buffer_.data()) std::memmove(buffer_.data(), unread_.data(), kept);
    if (kept == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    const std::size_t room = buffer_.size() - kept;
    file_.read(buffer_.data() + kept, static_cast<std::streamsize>(room));
    const auto got = static_cast<std::size_t>(file_.gcount());
    if (got < room) fileEnded_ = true;  // the end, or a read that failed
    unread_ = std::string_view(buffer_.data(), kept + got);
}

bool ReplayScriptReader::nextLine(std::string_view& line, bool& whole) {
    for (;;) {
        if (const auto end = unread_.find('\n'); end != std::string_view::npos) {
            line = unread_.substr(0, end);
            unread_.remove_prefix(end + 1);
            whole = true;
            return true;
        }
        if (!file_.is_open() || fileEnded_) {
            if (unread_.empty()) return false;
            line = std::exchange(unread_, {});
            whole = false;
            return true;
        }
        refill();
    }
}

bool ReplayScriptReader::read(std::string_view raw, bool whole) {
    ++lineNumber_;
    const auto fail = [&](std::string problem) {
        if (whole) {
            error_ = ReplayError{lineNumber_, std::move(problem)};
        } else {
            // A last line without its line end that does not read is what
            // a write stopped part-way leaves: the script is what comes
            // before it.
            script_.cutShortAt = open_ ? openedAt_ : lineNumber_;
            open_.reset();
        }
        ended_ = true;
        return false;
    };
    const auto played = [&](ReplayStep step) {
        valuesAhead_ += valuesIn(step);
        script_.steps.push_back(std::move(step));
        return true;
    };
    // A value runs to the end of the line, so only the line end and the
    // blanks before the item are dropped from it.
    std::string_view line = raw.ends_with('\r') ? raw.substr(0, raw.size() - 1) : raw;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    const auto word = trimmed(line);
    if (word.empty() || word.starts_with("#")) return true;
    if (repeatSeen_) return fail("repeat must be the last line");
    if (open_) {
        if (word == "end") {
            lastBatchSize_ = open_->items.size();
            ReplayBatch batch = std::move(*open_);
            open_.reset();
            return played(std::move(batch));
        }
        ReplayItem item;
        std::string_view name, field;
        if (auto problem = parseItem(line, item, name, field)) return fail(std::move(*problem));
        if (!item.byRawId) item.topic = places_->of(name, field, script_.topics);
        open_->items.push_back(std::move(item));
    } else if (word == "batch") {
        open_.emplace();
        open_->items.reserve(lastBatchSize_);  // a recording's batches are alike
        openedAt_ = lineNumber_;
    } else if (word == "repeat") {
        repeatSeen_ = true;
        script_.repeat = true;
    } else if (word == "transpose") {
        return played(ReplayTranspose{});
    } else if (const auto fault = faultNamed(word)) {
        return played(ReplayFault{*fault});
    } else if (word.starts_with("pace ")) {
        if (!parseReal(word.substr(5), script_.pace) || !(script_.pace >= 0) || script_.pace > 1e6) {
            return fail("bad pace");
        }
    } else if (word.starts_with("journal ")) {
        script_.journalPath = std::string(trimmed(word.substr(8)));
    } else if (word.starts_with("refuse start ")) {
        if (!parseWhole(word.substr(13), script_.refusedStarts) || script_.refusedStarts < 0) {
            return fail("bad refuse start");
        }
    } else if (word.starts_with("refuse topic ")) {
        std::string_view rest = word.substr(13);
        const auto name = nextPiece(rest);
        if (!name || rest.empty()) return fail("expected refuse topic name|field text");
        script_.refusedTopics.emplace_back(std::string(*name), std::string(rest));
    } else if (word.starts_with("wait ") || word.starts_with("wait\t")) {
        ReplayWait wait;
        if (!parseWhole(word.substr(5), wait.milliseconds) || wait.milliseconds < 0) return fail("bad wait");
        return played(wait);
    } else {
        return fail("unknown line");
    }
    return true;
}

void ReplayScriptReader::readAhead(std::size_t values) {
    std::string_view line;
    bool whole = true;
    while (!ended_ && valuesAhead_ < values) {
        if (!nextLine(line, whole)) {
            // A batch without its end is the torn last write of a recording.
            if (open_) script_.cutShortAt = openedAt_;
            open_.reset();
            ended_ = true;
            break;
        }
        read(line, whole);
    }
}

std::optional<ReplayStep> ReplayScriptReader::take() {
    if (script_.steps.empty()) return std::nullopt;
    valuesAhead_ -= valuesIn(script_.steps.front());
    // Swapped out rather than moved: g++ 12 takes a moved variant of a
    // vector for one that may be uninitialized.
    std::optional<ReplayStep> step(std::in_place);
    step->swap(script_.steps.front());
    script_.steps.pop_front();
    return step;
}

bool ReplayScriptReader::rewind() {
    ReplayScript fresh;
    fresh.topics = std::move(script_.topics);
    script_ = std::move(fresh);
    open_.reset();
    openedAt_ = lineNumber_ = 0;
    repeatSeen_ = false;
    valuesAhead_ = 0;
    error_.reset();
    ended_ = false;
    if (!file_.is_open()) {
        unread_ = text_;
        return true;
    }
    unread_ = {};
    fileEnded_ = false;
    file_.clear();
    file_.seekg(0);
    return static_cast<bool>(file_);
}

std::variant<ReplayScript, ReplayError> parseReplayScript(std::string_view text) {
    ReplayScriptReader reader(text);
    reader.readAhead(static_cast<std::size_t>(-1));
    if (reader.error_) return *reader.error_;
    return std::move(reader.script_);
}

}  // namespace tickora::servers
