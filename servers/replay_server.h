#pragma once
// "Tickora.Replay": plays a replay script (see replay_script.h) to its
// client. The script is the file named by TICKORA_REPLAY, else
// "replay.txt" in the working folder.
//
// Playing begins once the client has finished connecting its topics:
// 300 ms after the last ConnectData (or after ServerStart when it connects
// none). A topic line reaches the client only when that topic is connected
// at the time its batch is played; raw ids always do. Each topic's id is
// found once, when it is connected, not once a value. A refresh returns
// every value of every batch played since the previous refresh, in script
// order, duplicates included, laid out 2 x N (N x 2 after a "transpose"
// line). Each batch's array is made as it is played (replay_arrays.h):
// at pace 0 the next one is made while the client folds the one before,
// and handed over once that one is taken.
//
// The script is read as it plays, kReplayReadAhead values ahead, so that a
// day of any length plays in bounded memory. Its first part is read before
// the start: a bad line there refuses the start, and the pace, refuse and
// journal lines there count for the whole play. A bad line further on
// stops the play where it stands, with the console line a bad line gives
// at the start; pace, refuse and journal lines there are read past. The script's fault lines make
// it refuse to start, refuse topics, fail or hang refreshes, or die: after
// the n-th "die" of a process, a new server object plays on after that
// line.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "servers/notifying_server.h"
#include "servers/replay_arrays.h"
#include "servers/replay_read_ahead.h"
#include "servers/replay_script.h"

namespace tickora::servers {

inline constexpr const char* kReplayProgId = "Tickora.Replay";
// {3B9E4F70-5C21-4D8A-B3E6-71A0C49D2E85}
inline constexpr CLSID CLSID_TickoraReplay = {
    0x3B9E4F70, 0x5C21, 0x4D8A, {0xB3, 0xE6, 0x71, 0xA0, 0xC4, 0x9D, 0x2E, 0x85}};

// How many values the server reads ahead of its play (each step that is no
// batch counting as one): about 1.3 MB parsed. Before anything plays it reads
// that much, so a bad line within it refuses the start.
inline constexpr std::size_t kReplayReadAhead = 16384;

// The script's file name: TICKORA_REPLAY, else "replay.txt".
std::string replayScriptPath();

class ReplayServer : public NotifyingServer {
public:
    ReplayServer();

    HRESULT STDMETHODCALLTYPE ConnectData(LONG topicId, SAFEARRAY** strings, VARIANT_BOOL* getNewValues,
                                          VARIANT* pvarOut) override;
    HRESULT STDMETHODCALLTYPE RefreshData(LONG* topicCount, SAFEARRAY** parrayOut) override;
    HRESULT STDMETHODCALLTYPE DisconnectData(LONG topicId) override;
    HRESULT STDMETHODCALLTYPE Heartbeat(LONG* pfRes) override;
    HRESULT STDMETHODCALLTYPE ServerTerminate() override;

protected:
    ~ReplayServer() override;

private:
    // A topic connected or named by the script, by its strings.
    struct Topic {
        std::optional<LONG> id;  // while connected
        std::optional<std::uint32_t> place;  // once the script names it
    };
    using Topics = std::map<std::pair<std::string, std::string>, Topic>;

    bool prepare() override;  // opens the script and reads its first part
    void run() override;
    bool keepsValues() const override TICKORA_REQUIRES(mutex_) { return !ready_.empty(); }
    bool waitForSubscriptions();
    // Finds the ids of the topics the script names anew, by place.
    void learnTopics(const std::vector<ReplayTopic>& named);
    // Reports what stopped the reading; false when the script is bad.
    bool reportEnd(const ReplayScriptReader& reader);
    // The batch's values of connected topics, as an array.
    ReplayArray arrayOf(const ReplayBatch& batch);
    // Hands the array over for the next refresh and notifies; false when
    // the client has gone away.
    bool play(ReplayArray array);
    void journal(const std::string& line);
    // The topic connected under the id is no longer.
    void forget(LONG topicId) TICKORA_REQUIRES(mutex_);

    bool dead() const { return dead_.load(); }

    std::atomic<bool> dead_{false};
    // Set by prepare() before the thread starts, the thread's own after:
    // the script, its first part read.
    std::unique_ptr<ReplayScriptReader> reader_;
    std::string path_;
    double pace_ = 1;  // the first part's
    // Set by prepare() before the thread starts, read by the client's calls.
    std::vector<std::pair<std::string, std::string>> refusedTopics_;  // (name, field)
    std::string journalPath_;  // empty: no journal
    // ServerStart's own, then the thread's.
    bool reported_ = false;
    int startAttempts_ = 0;
    std::optional<ReplayFault::Kind> armedFault_ TICKORA_GUARDED_BY(mutex_);
    std::chrono::steady_clock::time_point lastConnect_ TICKORA_GUARDED_BY(mutex_);
    // The topics by their strings, and the id of each one the script
    // names, by its place in the script's topics.
    Topics topics_ TICKORA_GUARDED_BY(mutex_);
    std::unordered_map<LONG, Topics::iterator> topicOfId_ TICKORA_GUARDED_BY(mutex_);
    std::vector<std::optional<LONG>> idOfPlace_ TICKORA_GUARDED_BY(mutex_);
    std::size_t placesKnown_ = 0;  // prepare()'s, then the thread's: idOfPlace_'s size
    std::deque<ReplayArray> ready_ TICKORA_GUARDED_BY(mutex_);  // played, not yet refreshed
    std::atomic<bool> topicsAlongFirst_{false};  // the layout of the arrays from now on
    // The thread's own: the batch being made.
    std::vector<LONG> batchIds_;
    std::vector<const ReplayValue*> batchValues_;
};

}  // namespace tickora::servers
