#pragma once
// The one console writer that every thread uses. Each call is one
// insertion: it reaches standard output whole and flushed, never torn by
// another thread's output.

#include <functional>
#include <string>
#include <string_view>

namespace tickora {

// Seven tabs: pads a line that replaces a longer status line.
inline constexpr std::string_view kStatusPadding = "\t\t\t\t\t\t\t";

// Writes the text as it is.
void writeConsole(std::string_view text);
// An ordinary line: the text and a line end.
void writeConsoleLine(std::string_view text);
// A status line: the text and a carriage return, so that the next output
// overwrites it.
void writeConsoleStatus(std::string_view text);

// Sends console output somewhere else while it lives (tests).
class ConsoleRedirect {
public:
    using Sink = std::function<void(std::string_view)>;
    explicit ConsoleRedirect(Sink sink);
    ~ConsoleRedirect();
    ConsoleRedirect(const ConsoleRedirect&) = delete;
    ConsoleRedirect& operator=(const ConsoleRedirect&) = delete;

private:
    Sink previous_;
};

}  // namespace tickora
