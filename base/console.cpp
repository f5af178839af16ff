#include "base/console.h"

#include <cstdio>
#include <thread>
#include <utility>

#include "base/text.h"
#include "platform/sync.h"

namespace tickora {
namespace {

// What the console shows where its cursor stands.
enum class Cursor { LineStart, RepeatedStatus, OtherText };

// Console output goes through a queue to a thread of its own: a console
// that does not take lines (a selection in the window, a full pipe) holds
// up that thread only, never the update loop or the feeder.
struct ConsoleState {
    platform::Lock mutex;
    platform::Condition queuedMore;
    platform::Condition drained;
    std::string queued TICKORA_GUARDED_BY(mutex);
    std::uint64_t droppedWrites TICKORA_GUARDED_BY(mutex) = 0;  // since the queue was last taken
    bool writing TICKORA_GUARDED_BY(mutex) = false;
    bool writerStarted TICKORA_GUARDED_BY(mutex) = false;
    Cursor cursor TICKORA_GUARDED_BY(mutex) = Cursor::LineStart;
    // Where on its line the next character lands, and how far that line
    // shows text of an earlier write that a carriage return went back over.
    std::size_t column TICKORA_GUARDED_BY(mutex) = 0;
    std::size_t shownWidth TICKORA_GUARDED_BY(mutex) = 0;
    ConsoleRedirect::Sink redirect TICKORA_GUARDED_BY(mutex);
};

ConsoleState& console() {
    // Never destroyed: the writer may still run while the process ends.
    static ConsoleState* state = new ConsoleState;
    return *state;
}

// Waits for queued text and takes it, with the count of what was dropped.
std::string takeQueued(ConsoleState& state) {
    platform::LockGuard lock(state.mutex);
    while (state.queued.empty()) state.queuedMore.wait(state.mutex);
    std::string chunk = std::exchange(state.queued, std::string());
    // Everything dropped came after what was queued: the count stands
    // where the lines would have.
    if (state.droppedWrites > 0) {
        chunk += (Text() << state.droppedWrites << " console lines dropped\n").str();
        state.droppedWrites = 0;
    }
    state.writing = true;
    return chunk;
}

void runWriter(ConsoleState& state) {
    for (;;) {
        const std::string chunk = takeQueued(state);
        std::fwrite(chunk.data(), 1, chunk.size(), stdout);
        std::fflush(stdout);
        platform::LockGuard lock(state.mutex);
        state.writing = false;
        if (state.queued.empty()) state.drained.notifyAll();
    }
}

// The text with blanks before each line end that would leave part of an
// earlier, longer status line standing.
std::string coverEarlierStatus(ConsoleState& state, std::string_view text) TICKORA_REQUIRES(state.mutex) {
    constexpr std::size_t kTabStop = 8;
    std::string covered;
    covered.reserve(text.size());
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            if (state.column > 0) {
                if (state.column < state.shownWidth) covered.append(state.shownWidth - state.column, ' ');
                // Past the new text only blanks are left.
                state.shownWidth = state.column;
            }
            if (c == '\n') state.shownWidth = 0;
            state.column = 0;
        } else {
            state.column = c == '\t' ? (state.column / kTabStop + 1) * kTabStop : state.column + 1;
        }
        covered.push_back(c);
    }
    return covered;
}

// Another output than before: nothing of the last one's line shows there.
void startAfresh(ConsoleState& state) TICKORA_REQUIRES(state.mutex) {
    state.cursor = Cursor::LineStart;
    state.column = 0;
    state.shownWidth = 0;
}

void queue(ConsoleState& state, std::string_view written) TICKORA_REQUIRES(state.mutex) {
    if (written.empty()) return;
    state.cursor = written.back() == '\n' ? Cursor::LineStart : Cursor::OtherText;
    const std::string text = coverEarlierStatus(state, written);
    if (state.redirect) {
        state.redirect(text);
        return;
    }
    if (state.queued.size() + text.size() > kConsoleQueueLimit) {
        ++state.droppedWrites;
        return;
    }
    state.queued.append(text);
    if (!state.writerStarted) {
        state.writerStarted = true;
        std::thread([&state] { runWriter(state); }).detach();
    }
    state.queuedMore.notifyOne();
}

}  // namespace

void writeConsole(std::string_view text) {
    auto& state = console();
    platform::LockGuard lock(state.mutex);
    queue(state, text);
}

bool flushConsole(std::chrono::milliseconds timeout) {
    auto& state = console();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    platform::LockGuard lock(state.mutex);
    while (!(state.queued.empty() && !state.writing) && state.drained.waitUntil(state.mutex, deadline)) {}
    return state.queued.empty() && !state.writing;
}

void writeConsoleLine(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text).push_back('\n');
    writeConsole(line);
}

void writeConsoleStatus(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text).push_back('\r');
    writeConsole(line);
}

void writeConsoleRepeatedStatus(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 2);
    auto& state = console();
    platform::LockGuard lock(state.mutex);
    if (state.cursor == Cursor::OtherText) line.push_back('\n');
    line.append(text).push_back('\r');
    queue(state, line);
    state.cursor = Cursor::RepeatedStatus;
}

ConsoleRedirect::ConsoleRedirect(Sink sink) {
    auto& state = console();
    platform::LockGuard lock(state.mutex);
    previous_ = std::exchange(state.redirect, std::move(sink));
    startAfresh(state);
}

ConsoleRedirect::~ConsoleRedirect() {
    auto& state = console();
    platform::LockGuard lock(state.mutex);
    state.redirect = std::move(previous_);
    startAfresh(state);
}

}  // namespace tickora
