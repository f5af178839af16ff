#pragma once
// A test's way into a BarBook's tables: each use holds barLock, as the
// threads do, so that the thread-safety analysis checks the tests as well.

#include <vector>

#include "platform/sync.h"
#include "quotes/bar_book.h"

namespace tickora::testing {

struct BarTables {
    std::vector<QuoteBar>& current;
    std::vector<QuoteBar>& previous;
    UnwrittenBars& unwritten;
};

// Runs `use` on the tables with barLock held and returns what it returns,
// by value: nothing of the tables is held past the lock.
template <typename Use>
auto withBars(BarBook& book, Use&& use) {
    platform::LockGuard lock(book.barLock);
    return use(BarTables{book.currentBars, book.previousBars, book.unwrittenBars});
}

}  // namespace tickora::testing
