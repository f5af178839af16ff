#include "desk/desk_topics.h"

namespace tickora {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool needsEscape(unsigned char c) { return c == '%' || c == '/' || c == '+' || c == '#' || c < 0x20 || c == 0x7f; }

std::string tickerTopic(std::string_view prefix, std::string_view ticker, std::string_view kind) {
    std::string topic(prefix);
    topic += '/';
    topic += encodeTopicLevel(ticker);
    topic += '/';
    topic += kind;
    return topic;
}

}  // namespace

std::string encodeTopicLevel(std::string_view text) {
    std::string level;
    level.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (needsEscape(byte)) {
            level += '%';
            level += kHex[byte >> 4];
            level += kHex[byte & 0xf];
        } else {
            level += c;
        }
    }
    return level;
}

std::optional<std::string> decodeTopicLevel(std::string_view level) {
    std::string text;
    text.reserve(level.size());
    for (std::size_t i = 0; i < level.size(); ++i) {
        if (level[i] != '%') {
            text += level[i];
            continue;
        }
        if (i + 2 >= level.size()) return std::nullopt;
        const int high = hexValue(level[i + 1]);
        const int low = hexValue(level[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        text += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return text;
}

std::string statusTopic(std::string_view prefix) { return std::string(prefix) + "/status"; }

std::string recordTopic(std::string_view prefix, std::string_view ticker) {
    return tickerTopic(prefix, ticker, "record");
}

std::string lastTopic(std::string_view prefix, std::string_view ticker) { return tickerTopic(prefix, ticker, "last"); }

std::optional<DeskTopic> readDeskTopic(std::string_view topic, std::string_view prefix) {
    if (!topic.starts_with(prefix) || topic.size() <= prefix.size() || topic[prefix.size()] != '/') return std::nullopt;
    topic.remove_prefix(prefix.size() + 1);
    if (topic == "status") return DeskTopic{DeskTopic::Kind::Status, {}};
    const std::size_t slash = topic.find('/');
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    const std::string_view kind = topic.substr(slash + 1);
    DeskTopic result;
    if (kind == "record") {
        result.kind = DeskTopic::Kind::Record;
    } else if (kind == "last") {
        result.kind = DeskTopic::Kind::Last;
    } else {
        return std::nullopt;
    }
    std::optional<std::string> ticker = decodeTopicLevel(topic.substr(0, slash));
    if (!ticker || ticker->empty()) return std::nullopt;
    result.ticker = std::move(*ticker);
    return result;
}

}  // namespace tickora
