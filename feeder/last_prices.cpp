#include "feeder/last_prices.h"

#include "base/output_file.h"
#include "base/text.h"
#include "config/output_files.h"
#include "feeder/file_in_use.h"
#include "quotes/quote_bar.h"

namespace tickora {

void appendLastPriceLine(std::string& lastPricesText, const std::string& ticker, const QuoteBar& current) {
    lastPricesText += ticker;
    lastPricesText += ':';
    appendNumber(lastPricesText, current.ltp);
    lastPricesText += '\n';
}

void writeLastPrices(const std::string& folder, std::string& lastPricesText) {
    const std::string path = folder + kLastPricesFileName;
    requireOutputFile(path, path);
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    if (!file.is_open()) failOpening(path, path);
    file.write(lastPricesText.data(), static_cast<std::streamsize>(lastPricesText.size()));
    closeOrFail(file, path);
    lastPricesText.clear();
}

LastPricesFile::LastPricesFile(std::string folder) : folder_(std::move(folder)), path_(folder_ + kLastPricesFileName) {}

void LastPricesFile::write(std::string& lastPricesText) {
    if (left_ && lastPricesText == written_) {
        const std::optional<platform::FileIdentity> now = platform::fileIdentity(path_);
        if (now && *now == *left_ && now->size == left_->size) {
            lastPricesText.clear();
            return;
        }
    }
    left_.reset();
    written_ = lastPricesText;
    writeLastPrices(folder_, lastPricesText);
    left_ = platform::fileIdentity(path_);
}

}  // namespace tickora
