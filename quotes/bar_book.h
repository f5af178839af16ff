#pragma once
// Every scrip's bars between the update thread, which folds trades into
// them, and the feeder thread, which writes them out; with the feed's gaps,
// which the update thread traces and the feeder writes out.

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/sync.h"
#include "quotes/feed_gaps.h"
#include "quotes/quote_bar.h"
#include "quotes/unwritten_bars.h"

namespace tickora {

// Shared by the update and feeder threads: every table under barLock.
struct BarBook {
    // `silentScripGap`: FeedGaps's threshold, in seconds.
    explicit BarBook(std::size_t scripCount = 0, int silentScripGap = 0);

    // The fold's commit, when a trade opens a new label: the current bar is
    // finished. Not yet written, it becomes the scrip's previous record,
    // which the feeder takes next (a previous one that still waits goes
    // behind it, so that no finished record is lost); written already, it
    // leaves in previousBars only its time and day volume, the reference
    // the next bar's volume counts from.
    void finishCurrent(std::size_t scrip) TICKORA_REQUIRES(barLock);

    // The feeder's take of a scrip's records that the output lacks, oldest
    // first: those finished behind the previous record, the previous record
    // and the current bar while they wait. Each is handed to `write`, read
    // only, and then counts as written. Returns how many.
    template <typename Write>
    int takeUnwritten(std::size_t scrip, Write&& write) TICKORA_REQUIRES(barLock) {
        int taken = 0;
        for (const QuoteBar& record : unwrittenBars.of(scrip)) {
            write(std::as_const(record));
            ++taken;
        }
        unwrittenBars.written(scrip);
        for (QuoteBar* record : {&previousBars[scrip], &currentBars[scrip]}) {
            if (record->pending != 1) continue;
            write(std::as_const(*record));
            record->pending = 0;
            ++taken;
        }
        return taken;
    }

    platform::Lock barLock;
    std::vector<QuoteBar> currentBars TICKORA_GUARDED_BY(barLock);
    // The finished record that waits for the feeder, or once it is written
    // the time and day volume of the bar before the current one.
    std::vector<QuoteBar> previousBars TICKORA_GUARDED_BY(barLock);
    UnwrittenBars unwrittenBars TICKORA_GUARDED_BY(barLock);  // finished records behind previousBars
    FeedGaps feedGaps TICKORA_GUARDED_BY(barLock);
};

}  // namespace tickora
