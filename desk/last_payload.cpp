/*
 * Turns a quote into the lines of a `last` payload and parses such a payload back into values. The
 * writer escapes names and values, so that a raw newline ends a line and the first raw '=' splits
 * it; the reader therefore splits first and unescapes afterwards. Both directions share one table
 * of kind names indexed by the enum. The reader expects the sequence number, then the scrip, then
 * the fields, and gives up at the first line out of place.
 */
#include "desk/last_payload.h"

#include <algorithm>
#include <array>

#include "desk/payload_text.h"
#include "desk/record_payload.h"
#include "quotes/record_label.h"

namespace tickora {

namespace {

// The '%' is escaped too, or a literal "50%3D" would be read back as "50="; it goes out as
// "50%253D" and returns unchanged.
void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '%': out += "%25"; break;
            case '=': out += "%3D"; break;
            case '\r': out += "%0D"; break;
            case '\n': out += "%0A"; break;
            default: out += c;
        }
    }
}

// Takes only the four codes appendEscaped() writes, with the hex letter in either case. Another
// code such as "%41" is refused, not passed through.
std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Since i is below the size, i + 1 is a valid start, and substr() shortens at the end:
        // "X%4" gives "4", which matches no code and is refused.
        const std::string_view code = text.substr(i + 1, 2);
        if (code == "25") {
            out += '%';
        } else if (code == "3D" || code == "3d") {
            out += '=';
        } else if (code == "0D" || code == "0d") {
            out += '\r';
        } else if (code == "0A" || code == "0a") {
            out += '\n';
        } else {
            return std::nullopt;
        }
        // Steps over the two code characters; the loop's own increment steps over the '%'.
        i += 2;
    }
    // The bound is on the decoded text, so 511 '%' characters pass although they take 1533 bytes
    // in the payload.
    if (out.size() > kLastTextLimit) return std::nullopt;
    return out;
}

// The order must be that of LastField: lastFieldName() uses the enum value as the index and
// lastFieldNamed() casts the position back. "oi" at index 3 is LastField::Oi.
constexpr std::array<std::string_view, 8> kFieldNames = {"close", "time", "dayvolume", "oi",
                                                         "bid",   "ask",  "bidqty",    "askqty"};

void appendValue(std::string& out, const Quote& quote, BarPeriod period, LastField field) {
    switch (field) {
        case LastField::Close: return payload::appendNumber(out, quote.ltp);
        // The trade time as a server gives it: the label's clock time (a
        // bar's start), a tick's with the hundredths it was given.
        case LastField::Time: return appendEscaped(out, clockTimeText(quote.instant, period).view());
        case LastField::DayVolume: return payload::appendNumber(out, quote.volumeToday);
        case LastField::Oi: return payload::appendNumber(out, quote.oi);
        case LastField::Bid: return payload::appendNumber(out, quote.bid);
        case LastField::Ask: return payload::appendNumber(out, quote.ask);
        case LastField::BidQty: return payload::appendNumber(out, std::int64_t{quote.bidQty});
        case LastField::AskQty: return payload::appendNumber(out, std::int64_t{quote.askQty});
    }
}

std::optional<std::vector<LastField>> kindsOf(std::string_view text) {
    std::vector<LastField> kinds;
    std::size_t start = 0;
    // With <= a separator at the very end still yields one more, empty name. "close " gives
    // "close", then start 6 equals the size and the empty name is refused; an empty text is
    // refused the same way.
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const auto kind = lastFieldNamed(text.substr(start, end - start));
        if (!kind) return std::nullopt;
        kinds.push_back(*kind);
        start = end + 1;
    }
    return kinds;
}

}  // namespace

std::string_view lastFieldName(LastField field) { return kFieldNames[static_cast<std::size_t>(field)]; }

std::optional<LastField> lastFieldNamed(std::string_view name) {
    const auto found = std::find(kFieldNames.begin(), kFieldNames.end(), name);
    if (found == kFieldNames.end()) return std::nullopt;
    return static_cast<LastField>(found - kFieldNames.begin());
}

// Goes through the same appendValue() as writeLastPayload(), so the two texts of one value are
// equal character by character.
std::string lastValueText(const Quote& quote, BarPeriod period, LastField field) {
    std::string text;
    appendValue(text, quote, period, field);
    return text;
}

// Appends to `out` without clearing it, so a caller that reuses a buffer empties it first.
void writeLastPayload(std::string& out, std::uint64_t seq, const ScripInfo& scrip, const Quote& quote,
                      BarPeriod period) {
    out += "seq=";
    payload::appendNumber(out, seq);
    out += "\nscrip=";
    appendEscaped(out, scrip.topicName);
    // The order of this table is the order of the lines. It holds pointers to the scrip's own
    // strings, so no name is copied.
    const std::pair<const std::string*, LastField> named[] = {
        {&scrip.ltpField.str(), LastField::Close},        {&scrip.lttField.str(), LastField::Time},
        {&scrip.volumeField.str(), LastField::DayVolume}, {&scrip.oiField.str(), LastField::Oi},
        {&scrip.bidField.str(), LastField::Bid},          {&scrip.askField.str(), LastField::Ask},
        {&scrip.bidQtyField.str(), LastField::BidQty},    {&scrip.askQtyField.str(), LastField::AskQty}};
    // A field the scrip names no topic for, or under a topic written
    // already, is left out: a reader takes each name once.
    std::array<std::string_view, 8> written;
    std::array<LastField, 8> kinds;
    std::size_t count = 0;
    for (const auto& [name, field] : named) {
        // Only the first `count` entries are searched, as the rest are not filled yet. When two
        // fields share a topic, the one earlier in the table keeps it.
        if (name->empty() || std::find(written.begin(), written.begin() + count, *name) != written.begin() + count)
            continue;
        written[count] = *name;
        kinds[count++] = field;
        out += '\n';
        appendEscaped(out, *name);
        out += '=';
        appendValue(out, quote, period, field);
    }
    // A scrip that names no field gets the first two lines only. An empty kinds line would be
    // refused by readLastPayload().
    if (count == 0) return;
    out += '\n';
    out += kLastFieldsName;
    out += '=';
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ' ';
        out += lastFieldName(kinds[i]);
    }
}

std::optional<LastValues> readLastPayload(std::string_view payload) {
    if (payload.size() > kLastPayloadLimit) return std::nullopt;
    LastValues values;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    // A newline at the end of the payload leaves one more, empty line, which has no '=' and is
    // refused. The writer therefore puts newlines between lines and none after the last.
    while (start <= payload.size()) {
        std::size_t end = payload.find('\n', start);
        if (end == std::string_view::npos) end = payload.size();
        const std::string_view line = payload.substr(start, end - start);
        start = end + 1;
        if (lineNumber == 0) {
            const auto seq = payload::readSeq(line);
            if (!seq) return std::nullopt;
            values.seq = *seq;
        } else {
            // The first '=' divides the line, so a later raw one belongs to the value: "LTP=a=b"
            // gives "a=b".
            const std::size_t equals = line.find('=');
            if (equals == std::string_view::npos) return std::nullopt;
            auto name = unescaped(line.substr(0, equals));
            auto value = unescaped(line.substr(equals + 1));
            if (!name || !value || name->empty()) return std::nullopt;
            if (lineNumber == 1) {
                if (*name != "scrip") return std::nullopt;
                values.scrip = std::move(*value);
            } else if (*name == kLastFieldsName) {
                // The last line, one kind per field.
                auto kinds = kindsOf(*value);
                // Reaching the payload's end here means no line follows, which also rules out a
                // second kinds line. The counts must agree because kinds[i] describes fields[i].
                if (!kinds || end != payload.size() || kinds->size() != values.fields.size()) return std::nullopt;
                values.kinds = std::move(*kinds);
            } else {
                const auto same = [&](const auto& field) { return field.first == *name; };
                // The count is tested before the search, so the seventeenth field is refused
                // whatever its name.
                if (values.fields.size() == kLastFieldLimit ||
                    std::any_of(values.fields.begin(), values.fields.end(), same))
                    return std::nullopt;
                values.fields.emplace_back(std::move(*name), std::move(*value));
            }
        }
        ++lineNumber;
    }
    // A sequence number alone is no payload; the scrip line is required, while fields may be
    // absent.
    if (lineNumber < 2) return std::nullopt;
    return values;
}

}  // namespace tickora
