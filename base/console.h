#pragma once
// The one console writer that every thread uses. Each call is one
// insertion: it reaches standard output whole and in order, never torn by
// another thread's output. The writing itself happens on a thread of its
// own, so that a console that does not take lines never holds a caller
// up; past kConsoleQueueLimit bytes waiting, writes are dropped and then
// counted on a line "<n> console lines dropped".

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tickora {

// The widest status line that stays on one row of an 80-column console:
// wider, it wraps, and its carriage return goes back to the start of the
// wrapped row only, so the next one would stack instead of overwriting it.
inline constexpr std::size_t kStatusWidth = 79;

inline constexpr std::size_t kConsoleQueueLimit = 1 << 20;
// How long the end of a run waits for its last lines to reach the console.
inline constexpr std::chrono::milliseconds kConsoleFlushWait(500);

// Writes the text. A line end that comes over a longer status line (one
// that ended in a carriage return) is preceded by blanks up to that line's
// end, so that nothing of it is left; a line end at the very start of the
// line leaves the status line as it stands.
void writeConsole(std::string_view text);
// Waits until everything written so far has reached standard output, at
// most `timeout`; false when the console did not take it in time.
bool flushConsole(std::chrono::milliseconds timeout);
// An ordinary line: the text and a line end.
void writeConsoleLine(std::string_view text);
// A status line: the text and a carriage return, so that the next output
// overwrites it.
void writeConsoleStatus(std::string_view text);
// A status line that repeats at intervals: it overwrites only the one it
// repeats. After any other text it starts a line of its own, so that a
// line that matters ("RTD Active") stays readable.
void writeConsoleRepeatedStatus(std::string_view text);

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
