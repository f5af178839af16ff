#include "feeder/csv_output.h"

#include "core/failure.h"
#include "core/text.h"
#include "core/worker.h"
#include "feeder/file_in_use.h"


namespace tickora {

void openQuotesFile(Worker& worker) {
    const std::string& path = worker.settings.csvFilePath;
    worker.outFile.open(path, std::ios::out | std::ios::trunc);
    if (!worker.outFile.is_open()) failOpening(path, path);
}

void appendCsvLines(std::string& out, const std::string& ticker, const std::string& date, const QuoteBar& record) {
    AppendTo lines(out);
    lines << ticker << "," << date << "," << record.time << "," << record.open << "," << record.high << ","
          << record.low << "," << record.ltp << "," << record.volume << "," << record.oi;
    const bool quoted = record.bid != 0 || record.ask != 0;
    if (quoted) lines << "," << record.bid << "," << record.ask;
    lines << "\n";
    if (quoted && (record.bidQty != 0 || record.askQty != 0)) {
        lines << ticker << "e," << date << "," << record.time << ",," << record.ask << "," << record.bid << ","
              << record.ltp << "," << record.bidQty << "," << record.askQty << "\n";
    }
}

void writeCsvRecord(Worker& worker, const std::string& ticker, const QuoteBar& record, std::string& cycleText) {
    appendCsvLines(cycleText, ticker, worker.todayDate, record);
}

void closeQuotesFile(Worker& worker) {
    worker.outFile.close();
    if (worker.outFile.fail()) {
        worker.outFile.clear();
        throw Failure("Error writing file - " + worker.settings.csvFilePath);
    }
}

}  // namespace tickora
