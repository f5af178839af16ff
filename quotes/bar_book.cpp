#include "quotes/bar_book.h"

namespace tickora {

BarBook::BarBook(std::size_t scripCount, int silentScripGap)
    : currentBars(scripCount),
      previousBars(scripCount),
      unwrittenBars(scripCount),
      feedGaps(scripCount, silentScripGap) {
    // A table's record g is scrip g's, whatever it holds.
    for (std::size_t scrip = 0; scrip < scripCount; ++scrip) {
        currentBars[scrip].scrip = previousBars[scrip].scrip = static_cast<std::int32_t>(scrip);
    }
}

void BarBook::finishCurrent(std::size_t scrip) {
    QuoteBar& cur = currentBars[scrip];
    QuoteBar& prev = previousBars[scrip];
    if (cur.pending == 1) {
        if (prev.pending == 1) unwrittenBars.keep(scrip, prev);
        prev = cur;
    } else {
        prev.instant = cur.instant;
        prev.time = cur.time;
        prev.volumeToday = cur.volumeToday;
    }
}

}  // namespace tickora
