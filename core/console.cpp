/*
 * Sends console text out under one mutex, which guards both the write and the choice of target;
 * the line and status writers join text and ending first, so that each makes a single write.
 */
#include "core/console.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace tickora {
namespace {

struct ConsoleState {
    std::mutex mutex;
    ConsoleRedirect::Sink redirect;
};

ConsoleState& console() {
    static ConsoleState state;
    return state;
}

}  // namespace

void writeConsole(std::string_view text) {
    auto& state = console();
    std::lock_guard lock(state.mutex);
    if (state.redirect) {
        // The sink runs with the lock held, so it must not write to the console itself: the mutex
        // is not recursive.
        state.redirect(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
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

ConsoleRedirect::ConsoleRedirect(Sink sink) {
    auto& state = console();
    std::lock_guard lock(state.mutex);
    previous_ = std::exchange(state.redirect, std::move(sink));
}

ConsoleRedirect::~ConsoleRedirect() {
    auto& state = console();
    std::lock_guard lock(state.mutex);
    // Nested redirects must end in reverse order, or an ended one's sink would be put back.
    state.redirect = std::move(previous_);
}

}  // namespace tickora
