#include "desk/last_payload.h"

#include <algorithm>

#include "desk/payload_text.h"
#include "desk/record_payload.h"
#include "quotes/record_label.h"

namespace tickora {

namespace {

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

std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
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
        i += 2;
    }
    if (out.size() > kLastTextLimit) return std::nullopt;
    return out;
}

// Writes the field unless the scrip named no topic for it or its topic
// was written already (a reader takes each name once).
template <typename Value>
void appendField(std::string& out, std::vector<std::string_view>& written, const std::string& name,
                 const Value& value) {
    if (name.empty() || std::find(written.begin(), written.end(), name) != written.end()) return;
    written.push_back(name);
    out += '\n';
    appendEscaped(out, name);
    out += '=';
    if constexpr (std::is_same_v<Value, std::string>) {
        appendEscaped(out, value);
    } else {
        payload::appendNumber(out, value);
    }
}

}  // namespace

void writeLastPayload(std::string& out, std::uint64_t seq, const ScripInfo& scrip, const Quote& quote,
                      BarPeriod period) {
    out += "seq=";
    payload::appendNumber(out, seq);
    out += "\nscrip=";
    appendEscaped(out, scrip.topicName);
    std::vector<std::string_view> written;
    written.reserve(8);
    appendField(out, written, scrip.ltpField, quote.ltp);
    // The trade time as a server gives it: the label's clock time (a bar's
    // start), a tick's with the hundredths it was given.
    appendField(out, written, scrip.lttField, clockTimeText(quote.instant, period).str());
    appendField(out, written, scrip.volumeField, quote.volumeToday);
    appendField(out, written, scrip.oiField, quote.oi);
    appendField(out, written, scrip.bidField, quote.bid);
    appendField(out, written, scrip.askField, quote.ask);
    appendField(out, written, scrip.bidQtyField, std::int64_t{quote.bidQty});
    appendField(out, written, scrip.askQtyField, std::int64_t{quote.askQty});
}

std::optional<LastValues> readLastPayload(std::string_view payload) {
    if (payload.size() > kLastPayloadLimit) return std::nullopt;
    LastValues values;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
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
            const std::size_t equals = line.find('=');
            if (equals == std::string_view::npos) return std::nullopt;
            auto name = unescaped(line.substr(0, equals));
            auto value = unescaped(line.substr(equals + 1));
            if (!name || !value || name->empty()) return std::nullopt;
            if (lineNumber == 1) {
                if (*name != "scrip") return std::nullopt;
                values.scrip = std::move(*value);
            } else {
                const auto same = [&](const auto& field) { return field.first == *name; };
                if (values.fields.size() == kLastFieldLimit ||
                    std::any_of(values.fields.begin(), values.fields.end(), same))
                    return std::nullopt;
                values.fields.emplace_back(std::move(*name), std::move(*value));
            }
        }
        ++lineNumber;
    }
    if (lineNumber < 2) return std::nullopt;
    return values;
}

}  // namespace tickora
