#include "feeder/csv_output.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/output_file.h"
#include "base/text.h"
#include "feeder/file_in_use.h"

namespace tickora {

void QuotesFile::open() {
    if (leftEmpty_) {
        const std::optional<platform::FileIdentity> now = platform::fileIdentity(path_);
        if (now && *now == *leftEmpty_ && now->size == 0) {
            deferred_ = true;
            return;
        }
    }
    openEmptied();
}

void QuotesFile::openEmptied() {
    deferred_ = false;
    leftEmpty_.reset();
    written_ = 0;
    requireOutputFile(path_, path_);
    file_.open(path_, std::ios::out | std::ios::trunc);
    if (!file_.is_open()) failOpening(path_, path_);
}

void QuotesFile::write(std::string_view lines) {
    if (lines.empty()) return;
    if (deferred_) openEmptied();
    file_.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    written_ += lines.size();
}

void QuotesFile::close() {
    if (deferred_) {
        deferred_ = false;  // still empty, as it was left
        return;
    }
    closeOrFail(file_, path_);
    if (written_ == 0) leftEmpty_ = platform::fileIdentity(path_);
}

namespace {

// Builds one line in place: a cycle writes tens of thousands of numbers.
class LineBuilder {
public:
    explicit LineBuilder(std::size_t textLength) {
        const std::size_t needed = textLength + 12 * kNumberTextLimit;
        if (needed > sizeof inPlace_) {
            longLine_.resize(needed);
            at_ = start_ = longLine_.data();
        }
    }
    LineBuilder& text(std::string_view piece) {
        at_ = std::copy(piece.begin(), piece.end(), at_);
        return *this;
    }
    LineBuilder& comma() {
        *at_++ = ',';
        return *this;
    }
    template <typename Number>
    LineBuilder& number(Number value) {
        at_ = writeNumber(at_, value);
        return *this;
    }
    void appendTo(std::string& out) {
        *at_++ = '\n';
        out.append(start_, at_);
    }

private:
    char inPlace_[512];
    std::vector<char> longLine_;  // for the rare ticker too long for inPlace_
    char* start_ = inPlace_;
    char* at_ = inPlace_;
};

}  // namespace

void appendCsvLines(std::string& out, const std::string& ticker, std::string_view date, const QuoteBar& record) {
    const std::size_t textLength = 2 * (ticker.size() + date.size() + record.time.size()) + 8;
    LineBuilder main(textLength);
    main.text(ticker).comma().text(date).comma().text(record.time).comma().number(record.open).comma();
    main.number(record.high).comma().number(record.low).comma().number(record.ltp).comma();
    main.number(static_cast<std::int64_t>(record.volume)).comma().number(record.oi);
    const bool quoted = record.bid != 0 || record.ask != 0;
    if (quoted) main.comma().number(record.bid).comma().number(record.ask);
    main.appendTo(out);
    if (quoted && (record.bidQty != 0 || record.askQty != 0)) {
        LineBuilder depth(textLength);
        depth.text(ticker).text("e").comma().text(date).comma().text(record.time).comma().comma();
        depth.number(record.ask).comma().number(record.bid).comma().number(record.ltp).comma();
        depth.number(static_cast<std::int64_t>(record.bidQty)).comma().number(static_cast<std::int64_t>(record.askQty));
        depth.appendTo(out);
    }
}

}  // namespace tickora
