#include "base/console.h"

#include "base/text.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

namespace tickora {
namespace {

// What the console shows where its cursor stands.
enum class Cursor { LineStart, RepeatedStatus, OtherText };

// Console output goes through a queue to a thread of its own: a console
// that does not take lines (a selection in the window, a full pipe) holds
// up that thread only, never the update loop or the feeder.
struct ConsoleState {
    std::mutex mutex;
    std::condition_variable queuedMore;
    std::condition_variable drained;
    std::string queued;
    std::uint64_t droppedWrites = 0;  // since the queue was last taken
    bool writing = false;
    bool writerStarted = false;
    Cursor cursor = Cursor::LineStart;
    ConsoleRedirect::Sink redirect;
};

ConsoleState& console() {
    // Never destroyed: the writer may still run while the process ends.
    static ConsoleState* state = new ConsoleState;
    return *state;
}

void runWriter(ConsoleState& state) {
    std::unique_lock lock(state.mutex);
    for (;;) {
        state.queuedMore.wait(lock, [&] { return !state.queued.empty(); });
        std::string chunk = std::exchange(state.queued, std::string());
        // Everything dropped came after what was queued: the count stands
        // where the lines would have.
        if (state.droppedWrites > 0) {
            chunk += (Text() << state.droppedWrites << " console lines dropped\n").str();
            state.droppedWrites = 0;
        }
        state.writing = true;
        lock.unlock();
        std::fwrite(chunk.data(), 1, chunk.size(), stdout);
        std::fflush(stdout);
        lock.lock();
        state.writing = false;
        if (state.queued.empty()) state.drained.notify_all();
    }
}

// The mutex is held.
void queue(ConsoleState& state, std::string_view text) {
    if (!text.empty()) state.cursor = text.back() == '\n' ? Cursor::LineStart : Cursor::OtherText;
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
    state.queuedMore.notify_one();
}

}  // namespace

void writeConsole(std::string_view text) {
    auto& state = console();
    std::lock_guard lock(state.mutex);
    queue(state, text);
}

bool flushConsole(std::chrono::milliseconds timeout) {
    auto& state = console();
    std::unique_lock lock(state.mutex);
    return state.drained.wait_for(lock, timeout, [&] { return state.queued.empty() && !state.writing; });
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
    std::lock_guard lock(state.mutex);
    if (state.cursor == Cursor::OtherText) line.push_back('\n');
    line.append(text).push_back('\r');
    queue(state, line);
    state.cursor = Cursor::RepeatedStatus;
}

ConsoleRedirect::ConsoleRedirect(Sink sink) {
    auto& state = console();
    std::lock_guard lock(state.mutex);
    previous_ = std::exchange(state.redirect, std::move(sink));
}

ConsoleRedirect::~ConsoleRedirect() {
    auto& state = console();
    std::lock_guard lock(state.mutex);
    state.redirect = std::move(previous_);
}

}  // namespace tickora
