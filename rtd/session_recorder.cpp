#include "rtd/session_recorder.h"

#include "base/error_log.h"
#include "base/text.h"
#include "platform/automation.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <utility>

namespace tickora {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Texts the replay script cannot hold as they are: a line end would cut
// the value short.
bool needsHex(std::string_view text) {
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

void appendHex(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 0xF];
    }
}

// The shortest text that reads back as the same double.
void appendExact(std::string& out, double value) {
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// The day whose file a refresh is written to (YYYYMMDD).
std::string recordingDay() { return formatNow("%Y%m%d"); }

}  // namespace

SessionRecorder::SessionRecorder(std::string target)
    : target_(std::move(target)), previous_(std::chrono::steady_clock::now()) {}

std::string SessionRecorder::pathFor(const std::string& day) const {
    std::error_code error;
    if (target_.empty() || isSeparator(target_.back())) return target_ + "record-" + day + ".txt";
    if (std::filesystem::is_directory(target_, error)) return target_ + "/record-" + day + ".txt";
    // The day goes before the extension of the file's own name.
    std::size_t nameStart = target_.size();
    while (nameStart > 0 && !isSeparator(target_[nameStart - 1])) --nameStart;
    const std::size_t dot = target_.rfind('.');
    const std::size_t stemEnd = dot != std::string::npos && dot > nameStart ? dot : target_.size();
    return target_.substr(0, stemEnd) + "-" + day + target_.substr(stemEnd);
}

void SessionRecorder::nameTopic(std::int32_t topicId, const std::string& topicName, const std::string& fieldText) {
    if (topicId < 0) return;
    if (static_cast<std::size_t>(topicId) >= topicNames_.size()) topicNames_.resize(topicId + 1);
    // A "|" or a line end in the strings cannot be told apart in a topic
    // line: such a topic is recorded under its id.
    const std::string name = topicName + "|" + fieldText;
    if (std::count(name.begin(), name.end(), '|') == 1 && !needsHex(name)) topicNames_[topicId] = name;
}

void SessionRecorder::appendValue(const TopicValue& topicValue) {
    const VARIANT& value = topicValue.get();
    switch (value.vt) {
        case VT_I4: text_ += "i4|"; appendNumber(text_, static_cast<std::int64_t>(value.lVal)); break;
        case VT_R8: text_ += "r8|"; appendExact(text_, value.dblVal); break;
        case VT_BSTR: {
            const std::string text = platform::narrowOf(value.bstrVal);
            if (needsHex(text)) {
                text_ += "strx|";
                appendHex(text_, text);
            } else {
                text_ += "str|";
                text_ += text;
            }
            break;
        }
        case VT_EMPTY: text_ += "empty"; break;
        case VT_NULL: text_ += "null"; break;
        case VT_BOOL: text_ += value.boolVal ? "bool|true" : "bool|false"; break;
        // Tickora reads no other type's value: its type is what counts.
        // Arrays and references, whose zero is no value, go as empty.
        default:
            if (!platform::zeroIsAValueOf(value.vt)) {
                text_ += "empty";
                break;
            }
            text_ += "vt|";
            appendNumber(text_, static_cast<std::int64_t>(value.vt));
            break;
    }
}

void SessionRecorder::record(const ValueBatch& batch) {
    const std::string day = recordingDay();
    if (day != day_) {
        file_.close();
        day_ = day;
        path_ = pathFor(day);
        failed_ = false;
        startPending_ = true;
    }
    if (failed_) return;
    appendBatch(batch);
    if (file_.append(path_, text_)) {
        startPending_ = false;
        return;
    }
    failed_ = true;
    logError("Recording stopped - cannot write " + path_);
}

void SessionRecorder::appendBatch(const ValueBatch& batch) {
    const auto now = std::chrono::steady_clock::now();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - previous_).count();
    previous_ = now;
    text_.clear();
    if (startPending_) text_ += "# Tickora recording from " + formatNow("%Y-%m-%d %H:%M:%S") + "\n";
    text_ += "wait ";
    appendNumber(text_, static_cast<std::int64_t>(waited));
    text_ += "\nbatch\n";
    for (const BatchEntry& entry : batch) {
        const auto id = static_cast<std::size_t>(entry.topicId);
        if (entry.topicId >= 0 && id < topicNames_.size() && !topicNames_[id].empty()) {
            text_ += "topic ";
            text_ += topicNames_[id];
            text_ += '|';
        } else {
            text_ += '@';
            appendNumber(text_, static_cast<std::int64_t>(entry.topicId));
            text_ += '|';
        }
        appendValue(entry.value);
        text_ += '\n';
    }
    text_ += "end\n";
}

}  // namespace tickora
