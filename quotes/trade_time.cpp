#include "quotes/trade_time.h"

namespace tickora {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Two digits at `at` below `limit`, or -1.
int twoDigits(std::string_view text, std::size_t at, int limit) {
    if (!isDigit(text[at]) || !isDigit(text[at + 1])) return -1;
    const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return value < limit ? value : -1;
}

}  // namespace

std::optional<std::string> normalTradeTime(std::string_view text) {
    if (text.size() == 7 && isDigit(text[0])) {
        std::string padded(1, '0');
        padded.append(text);
        return normalTradeTime(padded);
    }
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    if (twoDigits(text, 0, 24) < 0 || twoDigits(text, 3, 60) < 0 || twoDigits(text, 6, 60) < 0) return std::nullopt;
    return std::string(text);
}

int secondsOfDay(std::string_view normalTime) {
    return twoDigits(normalTime, 0, 24) * 3600 + twoDigits(normalTime, 3, 60) * 60 + twoDigits(normalTime, 6, 60);
}

std::string timeOfDay(int seconds) {
    std::string text = "00:00:00";
    const auto put = [&](std::size_t at, int value) {
        text[at] = static_cast<char>('0' + value / 10 % 10);
        text[at + 1] = static_cast<char>('0' + value % 10);
    };
    put(0, seconds / 3600);
    put(3, seconds / 60 % 60);
    put(6, seconds % 60);
    return text;
}

std::optional<int> secondsOfLabel(std::string_view label) {
    if (label.size() == 11 && label[8] == '.' && isDigit(label[9]) && isDigit(label[10])) {
        if (!normalTradeTime(label.substr(0, 8))) return std::nullopt;
        return secondsOfDay(label.substr(0, 8));
    }
    if (label.size() != 6 && label.size() != 4) return std::nullopt;
    const int hours = twoDigits(label, 0, 24);
    const int minutes = twoDigits(label, 2, 60);
    const int seconds = label.size() == 6 ? twoDigits(label, 4, 60) : 0;
    if (hours < 0 || minutes < 0 || seconds < 0) return std::nullopt;
    return hours * 3600 + minutes * 60 + seconds;
}

}  // namespace tickora
