#pragma once
// Number and text formatting for every output of the program: files and
// console alike. Doubles use general notation with at most 6 significant
// digits (printf's %g), integers plain decimal; the result never depends on
// the locale.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace tickora {

void appendNumber(std::string& out, double value);
void appendNumber(std::string& out, std::int64_t value);
void appendNumber(std::string& out, std::uint64_t value);

std::string formatNumber(double value);

// Builds a line from pieces: texts as they are, numbers in the formats above.
class Text {
public:
    Text() = default;
    explicit Text(std::string_view start) : text_(start) {}

    Text& operator<<(std::string_view piece) {
        text_.append(piece);
        return *this;
    }
    Text& operator<<(const char* piece) { return *this << std::string_view(piece); }
    Text& operator<<(const std::string& piece) { return *this << std::string_view(piece); }
    Text& operator<<(char) = delete;  // a char is a number or a text: say which
    Text& operator<<(bool) = delete;
    Text& operator<<(double value) {
        appendNumber(text_, value);
        return *this;
    }
    template <std::signed_integral Integer>
    Text& operator<<(Integer value) {
        appendNumber(text_, static_cast<std::int64_t>(value));
        return *this;
    }
    template <std::unsigned_integral Integer>
    Text& operator<<(Integer value) {
        appendNumber(text_, static_cast<std::uint64_t>(value));
        return *this;
    }

    const std::string& str() const& { return text_; }
    std::string str() && { return std::move(text_); }
    operator std::string_view() const { return text_; }
    operator const std::string&() const { return text_; }

private:
    std::string text_;
};

}  // namespace tickora
