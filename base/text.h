#pragma once
// Number and text formatting for every output of the program: files and
// console alike. Doubles use general notation with at most 6 significant
// digits (printf's %g), integers plain decimal; the result never depends on
// the locale.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tickora {

// The longest text writeNumber makes: "-1.23457e-308" and the like.
inline constexpr std::size_t kNumberTextLimit = 24;

// Writes the number at `out`, which has room for kNumberTextLimit
// characters, and returns the end: for builders of whole lines.
char* writeNumber(char* out, double value);
char* writeNumber(char* out, std::int64_t value);

void appendNumber(std::string& out, double value);
void appendNumber(std::string& out, std::int64_t value);
void appendNumber(std::string& out, std::uint64_t value);

std::string formatNumber(double value);

// The text with A to Z in lower case (names Windows compares without
// regard to case: settings keys, file names).
std::string lowerCaseAscii(std::string_view text);

// Appends pieces to a text: texts as they are, numbers in the formats above.
template <typename Derived>
class TextPieces {
public:
    Derived& operator<<(std::string_view piece) {
        out().append(piece);
        return self();
    }
    Derived& operator<<(const char* piece) { return *this << std::string_view(piece); }
    Derived& operator<<(const std::string& piece) { return *this << std::string_view(piece); }
    Derived& operator<<(char) = delete;  // a char is a number or a text: say which
    Derived& operator<<(bool) = delete;
    Derived& operator<<(double value) {
        appendNumber(out(), value);
        return self();
    }
    template <std::signed_integral Integer>
    Derived& operator<<(Integer value) {
        appendNumber(out(), static_cast<std::int64_t>(value));
        return self();
    }
    template <std::unsigned_integral Integer>
    Derived& operator<<(Integer value) {
        appendNumber(out(), static_cast<std::uint64_t>(value));
        return self();
    }

private:
    Derived& self() { return static_cast<Derived&>(*this); }
    std::string& out() { return self().target(); }
};

// Builds a line of its own.
class Text : public TextPieces<Text> {
public:
    Text() = default;
    explicit Text(std::string_view start) : text_(start) {}

    const std::string& str() const& { return text_; }
    std::string str() && { return std::move(text_); }
    operator std::string_view() const { return text_; }
    operator const std::string&() const { return text_; }
    std::string& target() { return text_; }

private:
    std::string text_;
};

// Appends to a text that exists already.
class AppendTo : public TextPieces<AppendTo> {
public:
    explicit AppendTo(std::string& out) : out_(out) {}
    std::string& target() { return out_; }

private:
    std::string& out_;
};

}  // namespace tickora
