#pragma once
// A text of a few characters held in place: a quote's time label and date.
// A commit copies a quote into its bar once per trade, and the bar into the
// previous record when it finishes: with texts held in place those copies
// are a few words and never allocate.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace tickora {

// At most `Capacity` characters; a longer text keeps its first `Capacity`.
template <std::size_t Capacity>
class ShortText {
    static_assert(Capacity < 256, "the size is held in one byte");

public:
    constexpr ShortText() = default;
    constexpr ShortText(std::string_view text) { assign(text); }
    constexpr ShortText(const char* text) : ShortText(std::string_view(text)) {}
    ShortText(const std::string& text) : ShortText(std::string_view(text)) {}

    constexpr ShortText& operator=(std::string_view text) { return assign(text); }
    constexpr ShortText& operator=(const char* text) { return assign(std::string_view(text)); }
    ShortText& operator=(const std::string& text) { return assign(std::string_view(text)); }

    constexpr ShortText& assign(std::string_view text) {
        size_ = static_cast<std::uint8_t>(std::min(text.size(), Capacity));
        std::copy_n(text.data(), size_, chars_);
        return *this;
    }

    static constexpr std::size_t capacity() { return Capacity; }
    constexpr std::size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr const char* data() const { return chars_; }
    constexpr char& operator[](std::size_t at) { return chars_[at]; }
    constexpr char operator[](std::size_t at) const { return chars_[at]; }

    constexpr std::string_view view() const { return {chars_, size_}; }
    constexpr operator std::string_view() const { return view(); }
    // Where the text leaves for a container that keeps its own.
    std::string str() const { return std::string(view()); }

    // Appends what fits.
    constexpr ShortText& operator+=(char c) {
        if (size_ < Capacity) chars_[size_++] = c;
        return *this;
    }
    // Removes `count` characters from `at` on (all of them by default).
    constexpr ShortText& erase(std::size_t at, std::size_t count = Capacity) {
        if (at >= size_) return *this;
        count = std::min(count, size_ - at);
        std::copy(chars_ + at + count, chars_ + size_, chars_ + at);
        size_ = static_cast<std::uint8_t>(size_ - count);
        return *this;
    }

    friend constexpr bool operator==(const ShortText& a, const ShortText& b) { return a.view() == b.view(); }
    friend constexpr bool operator==(const ShortText& a, std::string_view b) { return a.view() == b; }
    friend constexpr bool operator==(const ShortText& a, const char* b) { return a.view() == std::string_view(b); }
    friend bool operator==(const ShortText& a, const std::string& b) { return a.view() == b; }
    friend constexpr auto operator<=>(const ShortText& a, const ShortText& b) { return a.view() <=> b.view(); }
    friend std::ostream& operator<<(std::ostream& out, const ShortText& text) { return out << text.view(); }

private:
    char chars_[Capacity] = {};
    std::uint8_t size_ = 0;
};

// A record's time label: HH:MM:SS.cc of a tick, HHMMSS of a second's bar,
// HHMM of a minute's, or a trade time HH:MM:SS; a desk payload's time may
// carry up to three digits after the seconds.
using TimeText = ShortText<15>;
// A trading day, YYYYMMDD.
using DateText = ShortText<15>;

}  // namespace tickora
