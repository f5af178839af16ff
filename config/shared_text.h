#pragma once
// Texts that many scrips' definitions repeat (the topics' field names, the
// same for every scrip of a server): each distinct text is kept once, and
// every definition that names it holds a reference to it.

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace tickora {

// A text held by reference; copies share it. Immutable: assigning gives
// this holder another text and leaves the others theirs.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}

    const std::string& str() const { return text_ ? *text_ : empty_; }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    bool empty() const { return str().empty(); }
    std::size_t size() const { return str().size(); }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.str() == b.str(); }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.str(); }

private:
    inline static const std::string empty_;
    std::shared_ptr<const std::string> text_;  // null: the empty text
};

// The texts met so far while definitions are read: an equal text is given
// the one already kept.
class SharedTexts {
public:
    SharedText of(std::string_view text) {
        if (text.empty()) return {};
        auto found = texts_.find(text);
        if (found == texts_.end()) found = texts_.emplace(std::string(text), SharedText(std::string(text))).first;
        return found->second;
    }

private:
    std::map<std::string, SharedText, std::less<>> texts_;
};

}  // namespace tickora
