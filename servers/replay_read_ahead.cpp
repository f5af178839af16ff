#include "servers/replay_read_ahead.h"

#include <utility>

namespace tickora::servers {

ReplayReadAhead::ReplayReadAhead(std::unique_ptr<ReplayScriptReader> reader, std::size_t values)
    : reader_(std::move(reader)), values_(values), topics_(reader_->script().topics) {
    start();
}

ReplayReadAhead::~ReplayReadAhead() { stop(); }

void ReplayReadAhead::start() {
    {
        platform::LockGuard lock(lock_);
        pieces_.clear();
        valuesWaiting_ = 0;
        ended_ = stopping_ = false;
    }
    taking_ = {};
    nextStep_ = 0;
    thread_ = std::thread([this, known = topics_.size()] { read(known); });
}

void ReplayReadAhead::stop() {
    {
        platform::LockGuard lock(lock_);
        stopping_ = true;
    }
    changed_.notifyAll();
    if (thread_.joinable()) thread_.join();
}

void ReplayReadAhead::read(std::size_t topicsSent) {
    // Pieces small enough that several wait, large enough that the threads
    // seldom meet.
    const std::size_t pieceValues = values_ / 8 + 1;
    for (;;) {
        reader_->readAhead(pieceValues);
        Piece piece;
        piece.values = reader_->valuesAhead();
        while (auto step = reader_->take()) piece.steps.push_back(std::move(*step));
        const std::vector<ReplayTopic>& named = reader_->script().topics;
        piece.topics.assign(named.begin() + static_cast<std::ptrdiff_t>(topicsSent), named.end());
        topicsSent = named.size();
        const bool ended = reader_->ended();
        {
            platform::LockGuard lock(lock_);
            while (!stopping_ && valuesWaiting_ > 0 && valuesWaiting_ + piece.values > values_) changed_.wait(lock_);
            if (stopping_) return;
            valuesWaiting_ += piece.values;
            pieces_.push_back(std::move(piece));
            ended_ = ended;
        }
        changed_.notifyAll();
        if (ended) return;
    }
}

ReplayReadAhead::Next ReplayReadAhead::take(std::optional<ReplayStep>& step,
                                            std::chrono::steady_clock::time_point deadline) {
    while (nextStep_ == taking_.steps.size()) {
        {
            platform::LockGuard lock(lock_);
            while (pieces_.empty() && !ended_) {
                if (!changed_.waitUntil(lock_, deadline)) return Next::Later;
            }
            if (pieces_.empty()) return Next::End;
            taking_ = std::move(pieces_.front());
            pieces_.pop_front();
            valuesWaiting_ -= taking_.values;
        }
        changed_.notifyAll();
        nextStep_ = 0;
        topics_.insert(topics_.end(), std::make_move_iterator(taking_.topics.begin()),
                       std::make_move_iterator(taking_.topics.end()));
    }
    step.emplace();
    step->swap(taking_.steps[nextStep_++]);
    return Next::Step;
}

bool ReplayReadAhead::rewind() {
    stop();
    if (!reader_->rewind()) return false;
    start();
    return true;
}

}  // namespace tickora::servers
