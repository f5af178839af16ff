/*
 * Decides whether a number topic's text is dropped, by reading it the way its field is read and
 * looking only at whether that succeeded. Each dropped value is counted, but only the first of a
 * scrip is logged, so a server that keeps sending bad texts does not flood the log.
 */
#include "quotes/unreadable_values.h"

#include <string>

#include "base/error_log.h"
#include "base/text.h"
#include "quotes/value_conversion.h"

namespace tickora {
namespace {

// The longest part of a text the console line shows: a server's text is
// not to fill the console.
constexpr std::size_t kShownTextLimit = 40;

// These are read as 64-bit integers, where a text beyond that range is unreadable; read as a
// double, the same text would be a number.
bool isWholeField(TopicField field) {
    return field == TopicField::OI || field == TopicField::VolumeToday || field == TopicField::BidQty ||
           field == TopicField::AskQty;
}

const SharedText& fieldText(const ScripInfo& info, TopicField field) {
    switch (field) {
        case TopicField::OI: return info.oiField;
        case TopicField::LTT: return info.lttField;
        case TopicField::VolumeToday: return info.volumeField;
        case TopicField::Bid: return info.bidField;
        case TopicField::Ask: return info.askField;
        case TopicField::BidQty: return info.bidQtyField;
        case TopicField::AskQty: return info.askQtyField;
        case TopicField::LTP: break;
    }
    return info.ltpField;
}

// The text as the console shows it (control characters as "?"), cut after
// kShownTextLimit bytes at a character's start.
std::string shownText(const VARIANT& value) {
    std::string text;
    appendPrintedValue(text, value);
    if (text.size() <= kShownTextLimit) return text;
    // text[cut] is the first byte left out. If a two-byte character fills bytes 39 and 40, the cut
    // moves back to 39 and drops it whole.
    std::size_t cut = kShownTextLimit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.erase(cut);
    text += "...";
    return text;
}

}  // namespace

UnreadableValues::UnreadableValues(std::int32_t scripCount) : shown_(static_cast<std::size_t>(scripCount)) {}

bool UnreadableValues::dropsText(std::int32_t scrip, const ScripInfo& info, TopicField field, const VARIANT& value) {
    const Holds holds = isWholeField(field) ? readWhole(value).holds : readReal(value).holds;
    // A text without any digit, such as "N/A", holds no number but is not unreadable, so it is not
    // dropped.
    if (holds != Holds::Unreadable) return false;
    ++count_;
    // The flag is per scrip, not per field: a second bad field of the same scrip is counted
    // without a line of its own.
    if (!shown_[static_cast<std::size_t>(scrip)]) {
        shown_[static_cast<std::size_t>(scrip)] = true;
        logError(Text("Unreadable value - ") << info.ticker << " " << fieldText(info, field).str() << " \""
                                             << shownText(value) << "\" - " << count_ << " so far");
    }
    return true;
}

}  // namespace tickora
