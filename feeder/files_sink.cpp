#include "feeder/files_sink.h"

namespace tickora {

void FilesSink::beginCycle() {
    quotesFile_.open();
    lines_.clear();
}

void FilesSink::writeRecord(const std::string& ticker, QuoteBar& record) {
    appendCsvLines(lines_, ticker, record.date, record);
}

void FilesSink::endRecords() {
    quotesFile_.write(lines_);
    quotesFile_.close();
}

}  // namespace tickora
