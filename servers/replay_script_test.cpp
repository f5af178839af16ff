#include "servers/replay_script.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "servers/replay_read_ahead.h"
#include "tests/support/temp_folder.h"

namespace tickora::servers {
namespace {

ReplayScript parsed(std::string_view text) {
    auto result = parseReplayScript(text);
    if (auto* error = std::get_if<ReplayError>(&result)) {
        ADD_FAILURE() << "line " << error->line << ": " << error->problem;
        return {};
    }
    return std::get<ReplayScript>(result);
}

TEST(ReplayScript, ReadsEveryKindOfLine) {
    const ReplayScript script = parsed(
        "# comment\n\n"
        "refuse start 2\n"
        "refuse topic ACC-EQ|Best Buy Rate\n"
        "wait 250\n"
        "batch\r\n"
        "  topic ACC-EQ|LTP|r8|101.25\n"
        "topic ACC-EQ|LTT|str|10:15:23 | with bar \n"
        "@42|i4|-17\n"
        "@7|null\n"
        "@8|empty\n"
        "@9|bool|true\n"
        "end\n"
        "fail refresh\n"
        "malformed refresh\n"
        "repeat\n");
    EXPECT_EQ(script.refusedStarts, 2);
    ASSERT_EQ(script.refusedTopics.size(), 1u);
    EXPECT_EQ(script.refusedTopics[0].second, "Best Buy Rate");
    ASSERT_EQ(script.steps.size(), 4u);
    EXPECT_EQ(std::get<ReplayWait>(script.steps[0]).milliseconds, 250);
    const auto& items = std::get<ReplayBatch>(script.steps[1]).items;
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(script.topics[items[0].topic].name, "ACC-EQ");
    EXPECT_EQ(script.topics[items[0].topic].field, "LTP");
    EXPECT_EQ(items[0].value.real, 101.25);
    EXPECT_EQ(items[1].value.text, "10:15:23 | with bar ");
    EXPECT_TRUE(items[2].byRawId);
    EXPECT_EQ(items[2].rawId, 42);
    EXPECT_EQ(items[2].value.integer, -17);
    EXPECT_EQ(items[3].value.type, ReplayValue::Type::Null);
    EXPECT_EQ(items[4].value.type, ReplayValue::Type::Empty);
    EXPECT_TRUE(items[5].value.boolean);
    EXPECT_EQ(std::get<ReplayFault>(script.steps[2]).kind, ReplayFault::Kind::FailRefresh);
    EXPECT_EQ(std::get<ReplayFault>(script.steps[3]).kind, ReplayFault::Kind::MalformedRefresh);
    EXPECT_TRUE(script.repeat);
}

TEST(ReplayScript, ReadsTheFormsARecordingUses) {
    const ReplayScript script = parsed("pace 0.25\nbatch\n@1|strx|0d0a41\n@2|vt|7\n@3|vt|13\nend\n");
    EXPECT_EQ(script.pace, 0.25);
    const auto& items = std::get<ReplayBatch>(script.steps[0]).items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].value.type, ReplayValue::Type::Str);
    EXPECT_EQ(items[0].value.text, "\r\nA");
    EXPECT_EQ(items[1].value.type, ReplayValue::Type::Other);
    EXPECT_EQ(items[1].value.otherType, 7);  // a date
    EXPECT_EQ(items[2].value.otherType, 13);  // an interface pointer, null
    EXPECT_EQ(parsed("wait 1\n").pace, 1);
}

TEST(ReplayScript, EachTopicIsNamedOnceHoweverManyValuesItHas) {
    const ReplayScript script = parsed(
        "batch\ntopic A|LTP|r8|1\ntopic A|LTT|str|10:15:01\ntopic B|LTP|r8|2\nend\n"
        "batch\ntopic B|LTP|r8|3\n@9|i4|4\ntopic A|LTP|r8|5\ntopic A|LTP |r8|6\nend\n");
    ASSERT_EQ(script.topics.size(), 4u);
    const auto named = [&](const ReplayItem& item) {
        return script.topics[item.topic].name + "|" + script.topics[item.topic].field;
    };
    const auto& first = std::get<ReplayBatch>(script.steps[0]).items;
    const auto& second = std::get<ReplayBatch>(script.steps[1]).items;
    EXPECT_EQ(named(first[0]), "A|LTP");
    EXPECT_EQ(named(first[1]), "A|LTT");
    EXPECT_EQ(named(first[2]), "B|LTP");
    EXPECT_EQ(second[0].topic, first[2].topic);
    EXPECT_TRUE(second[1].byRawId);
    EXPECT_EQ(second[2].topic, first[0].topic);
    EXPECT_EQ(named(second[3]), "A|LTP ");  // the strings as they stand: another topic
}

TEST(ReplayScript, TransposeTakesEffectWhereItStands) {
    const ReplayScript script = parsed("batch\n@7|i4|1\nend\ntranspose\nbatch\n@7|i4|2\nend\n");
    ASSERT_EQ(script.steps.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<ReplayBatch>(script.steps[0]));
    EXPECT_TRUE(std::holds_alternative<ReplayTranspose>(script.steps[1]));
    EXPECT_TRUE(std::holds_alternative<ReplayBatch>(script.steps[2]));
}

TEST(ReplayScript, BadLinesNameTheirLine) {
    const std::pair<const char*, int> cases[] = {
        {"wait x\n", 1},
        {"batch\ntopic A|B|i4|1.5\nend\n", 2},
        {"batch\ntopic A|B|r8|\nend\n", 2},
        {"batch\ntopic A|B|bool|yes\nend\n", 2},
        {"batch\ntopic A|B|word|1\nend\n", 2},
        {"batch\ntopic A\nend\n", 2},
        {"batch\n@x|i4|1\nend\n", 2},
        {"batch\nwait 5\nend\n", 2},
        {"batch\ntopic A\n", 2},  // a whole line that does not read, even in a last batch
        {"jump\n", 1},
        {"repeat\nwait 1\n", 2},
        {"refuse start -1\n", 1},
        {"refuse topic nobar\n", 1},
        {"pace -1\n", 1},
        {"pace fast\n", 1},
        {"batch\n@1|strx|4\nend\n", 2},
        {"batch\n@1|strx|zz\nend\n", 2},
        {"batch\n@1|vt|8\nend\n", 2},  // a text holds a pointer: no zero value
        {"batch\n@1|vt|8204\nend\n", 2},  // nor does an array
    };
    for (const auto& [text, line] : cases) {
        const auto result = parseReplayScript(text);
        ASSERT_TRUE(std::holds_alternative<ReplayError>(result)) << text;
        EXPECT_EQ(std::get<ReplayError>(result).line, line) << text;
    }
}

// What a recording killed in the middle of a write leaves: the text cut
// anywhere in its last batch plays up to the batch before, and says where
// it was cut short.
TEST(ReplayScript, ATextCutInsideItsLastBatchPlaysUpToTheBatchBefore) {
    const std::string whole =
        "# Tickora recording from 2026-12-22 09:15:00\nwait 5\nbatch\ntopic A|LTP|r8|101.25\nend\n";
    const std::string last = "wait 187\nbatch\ntopic A|LTT|str|10:15:01\ntopic A|LTP|r8|22150.5\nend\n";
    const struct {
        const char* where;
        std::size_t kept;  // of `last`
        int cutShortAt;
    } cases[] = {
        {"inside the batch line", 12, 7}, {"after the batch line", 15, 7},     {"inside a text value", 35, 7},
        {"inside a number", 59, 7},       {"inside the topic strings", 50, 7}, {"after the last value line", 63, 7},
        {"inside the end line", 65, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const std::string text = whole + last.substr(0, c.kept);
        const auto result = parseReplayScript(text);
        ASSERT_TRUE(std::holds_alternative<ReplayScript>(result)) << text;
        const auto& script = std::get<ReplayScript>(result);
        EXPECT_EQ(script.cutShortAt, c.cutShortAt) << text;
        ASSERT_EQ(script.steps.size(), 3u) << text;  // wait 5, the whole batch, wait 187
        const auto& items = std::get<ReplayBatch>(script.steps[1]).items;
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].value.real, 101.25);
    }
    EXPECT_EQ(parsed(whole + last).cutShortAt, 0);
    EXPECT_EQ(parsed("\n\nbatch\n").cutShortAt, 3);
}

// What a step holds, as one line of text.
std::string described(const ReplayStep& step, const ReplayScript& script) {
    if (const auto* wait = std::get_if<ReplayWait>(&step)) return "wait " + std::to_string(wait->milliseconds);
    if (const auto* fault = std::get_if<ReplayFault>(&step)) return "fault " + std::to_string(int(fault->kind));
    if (std::holds_alternative<ReplayTranspose>(step)) return "transpose";
    std::string text = "batch";
    for (const ReplayItem& item : std::get<ReplayBatch>(step).items) {
        text += item.byRawId ? " @" + std::to_string(item.rawId)
                             : " " + script.topics[item.topic].name + "|" + script.topics[item.topic].field;
        text += "=" + std::to_string(int(item.value.type)) + ":" + std::to_string(item.value.integer) + ":" +
                std::to_string(item.value.real) + ":" + item.value.text;
    }
    return text;
}

// A script of `batches` batches of one to three values, with the other
// kinds of line between them, and one text longer than the file is read
// by at a time.
std::string longScript(int batches) {
    std::string text = "pace 0\n# a comment\n";
    for (int b = 0; b < batches; ++b) {
        text += "wait " + std::to_string(b % 7) + (b % 5 ? "\n" : "\r\n") + "batch\n";
        text += "topic S" + std::to_string(b % 13) + "|LTP|r8|" + std::to_string(100 + b % 97) + ".25\n";
        if (b % 2) text += "  @" + std::to_string(b % 11) + "|i4|" + std::to_string(b) + "\n";
        if (b % 3 == 0) text += "topic S" + std::to_string(b % 17) + "|LTT|str|10:15:" + std::to_string(b % 60) + "\n";
        if (b == batches / 2) text += "@1|str|" + std::string(3 << 20, 'x') + "\n";
        text += "end\n";
        if (b % 1000 == 999) text += "transpose\n";
    }
    return text;
}

// Every step a reader gives, taken as it reads ahead by `values`, and the
// most values it held at once.
std::vector<std::string> readInPieces(ReplayScriptReader& reader, std::size_t values, std::size_t& mostAhead) {
    std::vector<std::string> steps;
    mostAhead = 0;
    for (;;) {
        reader.readAhead(values);
        mostAhead = std::max(mostAhead, reader.valuesAhead());
        const auto step = reader.take();
        if (!step) return steps;
        steps.push_back(described(*step, reader.script()));
    }
}

std::vector<std::string> stepsOf(const ReplayScript& script) {
    std::vector<std::string> steps;
    for (const ReplayStep& step : script.steps) steps.push_back(described(step, script));
    return steps;
}

// Read a piece at a time, from its file or from memory, a script gives
// the steps it gives read whole, and holds no more than it reads ahead
// (and the batch that passes it).
TEST(ReplayScriptReader, AScriptReadInPiecesGivesTheStepsOfTheWholeTextInBoundedMemory) {
    const std::string text = longScript(30000);
    const ReplayScript whole = parsed(text);
    testing::TempFolder folder;
    testing::writeFile(folder.file("replay.txt"), text);
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "from its file" : "from memory");
        const auto reader = fromFile ? ReplayScriptReader::ofFile(folder.file("replay.txt"))
                                     : std::make_unique<ReplayScriptReader>(text);
        ASSERT_TRUE(reader);
        std::size_t mostAhead = 0;
        EXPECT_EQ(readInPieces(*reader, 100, mostAhead), stepsOf(whole));
        EXPECT_LE(mostAhead, 102u);
        EXPECT_TRUE(reader->ended());
        EXPECT_FALSE(reader->error());
        EXPECT_EQ(reader->script().topics.size(), whole.topics.size());
        EXPECT_EQ(reader->script().pace, 0);
        // A script that repeats reads the same again, its topics in the
        // same places.
        ASSERT_TRUE(reader->rewind());
        EXPECT_EQ(readInPieces(*reader, 1000, mostAhead), stepsOf(whole));
        EXPECT_EQ(reader->script().topics.size(), whole.topics.size());
    }
    EXPECT_FALSE(ReplayScriptReader::ofFile(folder.file("none.txt")));
}

// A bad line or a torn last batch far into a file is found once the
// reading reaches it, as reading the whole text finds it.
TEST(ReplayScriptReader, WhatEndsAScriptFarIntoItIsFoundWhenTheReadingReachesIt) {
    const std::string start = longScript(3000);
    const int nextLine = static_cast<int>(std::count(start.begin(), start.end(), '\n')) + 1;
    const struct {
        const char* what;
        std::string tail;
        int errorLine;  // 0: none
        int cutShortAt;
    } cases[] = {
        {"a bad value", "batch\n@1|r8|1,5\nend\nwait 1\n", nextLine + 1, 0},
        {"an unknown line", "wait 1\nwiat 2\n", nextLine + 1, 0},
        {"a batch without its end", "wait 1\nbatch\n@1|r8|1.5\n", 0, nextLine + 1},
        {"a last line torn", "batch\n@1|r8|1.5\nend\nwait 1\nbatch\n@1|r8|", 0, nextLine + 4},
        {"a torn line outside a batch", "wait 1\nwai", 0, nextLine + 1},
    };
    testing::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::writeFile(folder.file("replay.txt"), start + c.tail);
        const auto reader = ReplayScriptReader::ofFile(folder.file("replay.txt"));
        ASSERT_TRUE(reader);
        reader->readAhead(100);
        EXPECT_FALSE(reader->error());
        EXPECT_FALSE(reader->ended());
        std::size_t mostAhead = 0;
        const std::vector<std::string> steps = readInPieces(*reader, 100, mostAhead);
        EXPECT_TRUE(reader->ended());
        const auto whole = parseReplayScript(start + c.tail);
        if (c.errorLine > 0) {
            ASSERT_TRUE(reader->error());
            EXPECT_EQ(reader->error()->line, c.errorLine);
            ASSERT_TRUE(std::holds_alternative<ReplayError>(whole));
            EXPECT_EQ(reader->error()->problem, std::get<ReplayError>(whole).problem);
        } else {
            EXPECT_FALSE(reader->error());
            EXPECT_EQ(reader->script().cutShortAt, c.cutShortAt);
            ASSERT_TRUE(std::holds_alternative<ReplayScript>(whole));
            EXPECT_EQ(std::get<ReplayScript>(whole).cutShortAt, c.cutShortAt);
            EXPECT_EQ(steps, stepsOf(std::get<ReplayScript>(whole)));
        }
    }
}

// Read on a thread of its own, a script gives its steps in order and names
// each topic before a step of it is taken, reads again when asked, and is
// stopped while it waits for room.
TEST(ReplayReadAhead, TakesTheStepsInOrderWithTheirTopicsAndStopsWhileItWaits) {
    const std::string text = longScript(3000);
    const ReplayScript whole = parsed(text);
    const auto taken = [](ReplayReadAhead& ahead) {
        std::vector<std::string> steps;
        std::optional<ReplayStep> step;
        ReplayScript named;  // the topics as the taker knows them
        for (;;) {
            const auto next = ahead.take(step, std::chrono::steady_clock::now() + std::chrono::seconds(10));
            if (next != ReplayReadAhead::Next::Step) {
                EXPECT_EQ(next, ReplayReadAhead::Next::End);
                return steps;
            }
            named.topics = ahead.topics();
            steps.push_back(described(*step, named));
        }
    };
    {
        ReplayReadAhead ahead(std::make_unique<ReplayScriptReader>(text), 100);
        EXPECT_EQ(taken(ahead), stepsOf(whole));
        EXPECT_TRUE(ahead.reader().ended());
        ASSERT_TRUE(ahead.rewind());
        EXPECT_EQ(taken(ahead), stepsOf(whole));
        EXPECT_EQ(ahead.topics().size(), whole.topics.size());
    }
    ReplayReadAhead waiting(std::make_unique<ReplayScriptReader>(text), 10);
    std::optional<ReplayStep> step;
    EXPECT_EQ(waiting.take(step, std::chrono::steady_clock::now() + std::chrono::seconds(10)),
              ReplayReadAhead::Next::Step);
}  // destroyed while its thread waits for room

}  // namespace
}  // namespace tickora::servers
