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

bool assignNormalTradeTime(std::string_view text, TimeText& time) {
    const bool padded = text.size() == 7;  // H:MM:SS
    if (padded ? !isDigit(text[0]) : text.size() != 8) return false;
    char normal[8] = {'0'};
    text.copy(normal + (padded ? 1 : 0), text.size());
    const std::string_view candidate(normal, sizeof normal);
    if (candidate[2] != ':' || candidate[5] != ':') return false;
    if (twoDigits(candidate, 0, 24) < 0 || twoDigits(candidate, 3, 60) < 0 || twoDigits(candidate, 6, 60) < 0) {
        return false;
    }
    time = candidate;
    return true;
}

bool assignTradeTime(std::string_view text, TimeText& time, int& millis) {
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) {
        if (!assignNormalTradeTime(text, time)) return false;
        millis = -1;
        return true;
    }
    const std::string_view fraction = text.substr(point + 1);
    if (fraction.empty() || fraction.size() > 3) return false;
    int value = 0;
    for (char c : fraction) {
        if (!isDigit(c)) return false;
        value = value * 10 + (c - '0');
    }
    for (std::size_t i = fraction.size(); i < 3; ++i) value *= 10;
    if (!assignNormalTradeTime(text.substr(0, point), time)) return false;
    millis = value;
    return true;
}

std::optional<std::string> normalTradeTime(std::string_view text) {
    TimeText time;
    if (!assignNormalTradeTime(text, time)) return std::nullopt;
    return time.str();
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
