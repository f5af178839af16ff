#pragma once
// The files-only output (Client=Files): each cycle's records as lines of
// the quotes file, which the archives take too; nothing is imported.

#include <string>
#include <string_view>

#include "config/settings.h"
#include "feeder/csv_output.h"
#include "feeder/quote_sink.h"

namespace tickora {

class FilesSink : public QuoteSink {
public:
    explicit FilesSink(const Settings& settings) : settings_(settings), quotesFile_(settings.csvFilePath) {}

    // Opens the quotes file, emptied.
    void beginCycle() override;
    void writeRecord(const QuoteBar& record) override;
    std::string_view cycleLines() const override { return lines_; }
    // Writes the cycle's lines into the quotes file and closes it.
    void endRecords() override;
    // The lines are the output: out when there were records.
    bool deliverCycle(int recordsWritten) override { return recordsWritten > 0; }
    bool archives() const override { return settings_.archive; }
    const char* lastOutputName() const override { return "last write "; }

protected:
    const Settings& settings_;
    QuotesFile quotesFile_;
    std::string lines_;  // the quotes lines of the cycle
};

}  // namespace tickora
