#pragma once
// The replay script: timed batches of typed topic values, one item a line.
//
//   # comment            a comment line; blank lines are ignored
//   wait N               pause N milliseconds
//   batch ... end        one batch, delivered with one notification
//   topic NAME|FIELD|TYPE|VALUE   a value for the topic with those strings
//   @ID|TYPE|VALUE       a value under a raw topic id
//   repeat               (last line) start the script again
//   pace F               every wait lasts F times as long (F >= 0, 1 when
//                        not given); with 0 nothing waits, and each batch
//                        goes out once the client has taken the one before,
//                        so a recorded day plays as fast as the client reads
//   transpose            every refresh array from here on is laid out
//                        N x 2, the topics along the first dimension, as
//                        some servers lay theirs out (2 x N before it)
//
// A script can also rehearse a server that misbehaves:
//
//   refuse start N       ServerStart reports failure the first N times
//   refuse topic NAME|FIELD   ConnectData fails for that topic
//   fail refresh         the next refresh fails; it comes with the next batch,
//                        whose values wait at the server (a server that
//                        notifies once until it is refreshed)
//   malformed refresh    the next refresh returns a one-dimensional array
//   hang refresh         the next refresh never returns (a server stuck in a call)
//   die                  the server is gone: it notifies once more, then
//                        every call fails with RPC_E_DISCONNECTED; the next
//                        server object made in the process plays on after
//                        this line
//
// and keep a journal of the client's calls, one line each:
//
//   journal FILE         ConnectData ID S1|S2[|S3], DisconnectData ID,
//                        ServerTerminate, appended to FILE
//
// TYPE|VALUE is a topic value as rtd/replay_text.h writes it.
//
// A script that ends inside a batch (its "end" missing, or a last line
// without its line end that does not read: a recording killed during a
// write) plays up to the batch before.
//
// A script is read a piece at a time as it plays (ReplayScriptReader), so
// that a recorded day of any size plays in bounded memory.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rtd/replay_text.h"

namespace tickora::servers {

// A topic a script names by its strings.
struct ReplayTopic {
    std::string name;
    std::string field;
};

struct ReplayItem {
    bool byRawId = false;
    std::int32_t rawId = 0;
    std::uint32_t topic = 0;  // without byRawId: its place in ReplayScript::topics
    ReplayValue value;
};

struct ReplayWait {
    int milliseconds = 0;
};

struct ReplayBatch {
    std::vector<ReplayItem> items;
};

struct ReplayFault {
    enum class Kind { FailRefresh, MalformedRefresh, HangRefresh, Die };
    Kind kind = Kind::FailRefresh;
};

struct ReplayTranspose {};

using ReplayStep = std::variant<ReplayWait, ReplayBatch, ReplayFault, ReplayTranspose>;

struct ReplayScript {
    std::deque<ReplayStep> steps;
    // Every topic the values name by strings, once each, in the order first
    // named: a server finds each one's id once, not once a value.
    std::vector<ReplayTopic> topics;
    bool repeat = false;
    int refusedStarts = 0;
    std::vector<std::pair<std::string, std::string>> refusedTopics;  // (name, field)
    std::string journalPath;  // empty: no journal
    double pace = 1;
    // Where the text ends in a batch without its end, or in a last line
    // that does not read: what a recording killed in the middle of a write
    // leaves. That batch is left out; 0 when the script is whole.
    int cutShortAt = 0;
};

struct ReplayError {
    int line = 0;
    std::string problem;
};

// The script, or the first bad line.
std::variant<ReplayScript, ReplayError> parseReplayScript(std::string_view text);

// Reads a script's steps a piece at a time, from a file or a text: the
// steps read wait in script().steps, in order, until taken. The script's
// other fields hold what the lines read so far say; its topics keep their
// places for good, also when the text is read again.
class ReplayScriptReader {
public:
    // The file's text, read as the steps are; nothing when it cannot be
    // opened.
    static std::unique_ptr<ReplayScriptReader> ofFile(const std::string& path);
    // A text that outlives the reader.
    explicit ReplayScriptReader(std::string_view text);
    ~ReplayScriptReader();
    ReplayScriptReader(const ReplayScriptReader&) = delete;
    ReplayScriptReader& operator=(const ReplayScriptReader&) = delete;

    // Reads lines until `values` values wait (each step that is no batch
    // counts as one), the text ends or a line does not read.
    void readAhead(std::size_t values);
    // The next step read, taken; nothing when none waits.
    std::optional<ReplayStep> take();
    const ReplayScript& script() const { return script_; }
    std::size_t valuesAhead() const { return valuesAhead_; }
    // The first bad line, once reached: nothing after it is read.
    const std::optional<ReplayError>& error() const { return error_; }
    // The whole text is read, to its end or to its bad line.
    bool ended() const { return ended_; }
    // Reads the text again from its first line (a script that repeats);
    // false when the file can no longer be read.
    bool rewind();

private:
    struct Place;
    friend std::variant<ReplayScript, ReplayError> parseReplayScript(std::string_view text);

    ReplayScriptReader();
    // The next line and whether it has its line end; false at the end of
    // the text.
    bool nextLine(std::string_view& line, bool& whole);
    void refill();
    // Reads one line into the script; false when it does not read.
    bool read(std::string_view raw, bool whole);

    std::ifstream file_;  // not open: the text is held by its owner
    std::string_view text_;
    std::vector<char> buffer_;  // the file's text read and not yet parsed
    std::string_view unread_;  // of buffer_ or text_
    bool fileEnded_ = false;
    ReplayScript script_;
    std::unique_ptr<Place> places_;  // each topic's place by its strings
    std::optional<ReplayBatch> open_;
    int openedAt_ = 0;  // the line of the open batch's "batch"
    std::size_t lastBatchSize_ = 0;
    int lineNumber_ = 0;
    bool repeatSeen_ = false;
    std::size_t valuesAhead_ = 0;
    std::optional<ReplayError> error_;
    bool ended_ = false;
};

}  // namespace tickora::servers
