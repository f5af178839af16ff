#include "feeder/files_sink.h"

namespace tickora {

void FilesSink::beginCycle() {
    quotesFile_.open();
    lines_.clear();
}

void FilesSink::writeRecord(const QuoteBar& record) {
    appendCsvLines(lines_, settings_.scrips[static_cast<std::size_t>(record.scrip)].ticker, record.date, record);
}

void FilesSink::endRecords() {
    quotesFile_.write(lines_);
    quotesFile_.close();
}

}  // namespace tickora
