#include "feeder/last_prices.h"

#include "base/output_file.h"
#include "base/text.h"
#include "quotes/worker.h"
#include "feeder/file_in_use.h"

namespace tickora {

void appendLastPriceLine(std::string& lastPricesText, const std::string& ticker, const QuoteBar& current) {
    lastPricesText += ticker;
    lastPricesText += ':';
    appendNumber(lastPricesText, current.ltp);
    lastPricesText += '\n';
}

void writeLastPrices(Worker& worker, std::string& lastPricesText) {
    if (worker.outFile.is_open()) worker.outFile.close();
    const std::string path = worker.settings.csvFolderPath + "last_prices.csv";
    requireOutputFile(path, "last_prices.csv");
    worker.outFile.open(path, std::ios::out | std::ios::trunc);
    if (!worker.outFile.is_open()) failOpening(path, "last_prices.csv");
    worker.outFile.write(lastPricesText.data(), static_cast<std::streamsize>(lastPricesText.size()));
    closeOrFail(worker.outFile, "last_prices.csv");
    lastPricesText.clear();
}

}  // namespace tickora
