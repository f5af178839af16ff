#include "quotes/bar_book.h"

namespace tickora {

BarBook::BarBook(std::size_t scripCount, int silentScripGap)
    : currentBars(scripCount),
      previousBars(scripCount),
      unwrittenBars(scripCount),
      feedGaps(scripCount, silentScripGap) {}

void BarBook::finishCurrent(std::size_t scrip) {
    QuoteBar& cur = currentBars[scrip];
    QuoteBar& prev = previousBars[scrip];
    if (cur.pending == 1) {
        if (prev.pending == 1) unwrittenBars.keep(scrip, prev);
        prev = cur;
    } else {
        prev.time = cur.time;
        prev.volumeToday = cur.volumeToday;
    }
}

}  // namespace tickora
