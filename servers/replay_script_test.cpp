#include "servers/replay_script.h"

#include <gtest/gtest.h>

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
    const auto named = [&](const ReplayItem& item) { return script.topics[item.topic].name + "|" + script.topics[item.topic].field; };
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

}  // namespace
}  // namespace tickora::servers
