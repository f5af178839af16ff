#include "feeder/target_calls.h"

#include <algorithm>

#include "base/error_log.h"
#include "base/text.h"

namespace tickora {
namespace {

constexpr std::chrono::milliseconds kSaveAtLeast(500);

}  // namespace

std::chrono::milliseconds TargetCalls::answerWait() const {
    if (!stopDeadline_) return bounds_.answer;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*stopDeadline_ - std::chrono::steady_clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), bounds_.answer);
}

std::optional<CallThread::Call> TargetCalls::make(std::function<void()> call, std::chrono::milliseconds reportAfter,
                                                  LateAnswer late) {
    CallThread::Call posted = thread_.post(std::move(call));
    if (posted.waitFor(answerWait())) return posted;
    Out what{posted, reportAfter, std::chrono::steady_clock::now(), std::move(late)};
    if (reportAfter <= bounds_.answer) report(what);
    out_ = std::move(what);
    return std::nullopt;
}

void TargetCalls::report(Out& late) {
    if (late.reported) return;
    late.reported = true;
    logError(Text(targetName_) << " does not answer");
}

void TargetCalls::settle() {
    if (!out_) return;
    if (!out_->call.returned()) {
        if (std::chrono::steady_clock::now() - out_->since >= out_->reportAfter) report(*out_);
        return;
    }
    const Out late = std::move(*out_);
    out_.reset();
    if (late.reported) logError(Text(targetName_) << " answers again");
    if (late.late) late.late(late.call);
}

bool TargetCalls::waitForAnswer(std::chrono::milliseconds timeout) const {
    return !out_ || out_->call.waitFor(timeout);
}

void TargetCalls::release(std::function<void()> release) {
    const bool reported = out_ && out_->reported;
    const CallThread::Call released = thread_.post(std::move(release));
    out_.reset();
    const auto wait = std::max(answerWait(), std::min(kSaveAtLeast, bounds_.answer));
    if (!released.waitFor(wait) && !reported) logError(Text(targetName_) << " does not answer");
}

}  // namespace tickora
