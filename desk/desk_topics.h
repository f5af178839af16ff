#pragma once
// The topics of a desk feed under its prefix P: P/status, and per scrip
// P/<ticker>/record and P/<ticker>/last, the ticker made one topic level.

#include <optional>
#include <string>
#include <string_view>

namespace tickora {

inline constexpr std::string_view kStatusOnline = "online";
inline constexpr std::string_view kStatusOffline = "offline";

// The text as one topic level: '%', '/', '+', '#' and control characters
// become %XX (two upper-case hex digits).
std::string encodeTopicLevel(std::string_view text);
// The text again; none when a '%' is not followed by two hex digits.
std::optional<std::string> decodeTopicLevel(std::string_view level);

std::string statusTopic(std::string_view prefix);
std::string recordTopic(std::string_view prefix, std::string_view ticker);
std::string lastTopic(std::string_view prefix, std::string_view ticker);

// A topic of the feed split into its ticker and kind.
struct DeskTopic {
    enum class Kind { Status, Record, Last };
    Kind kind = Kind::Status;
    std::string ticker;  // decoded; empty for the status
};
// What the topic is; none when it is not one of the feed's under `prefix`.
std::optional<DeskTopic> readDeskTopic(std::string_view topic, std::string_view prefix);

}  // namespace tickora
