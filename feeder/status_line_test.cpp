#include "feeder/status_line.h"

#include <gtest/gtest.h>

#include "base/console.h"

namespace tickora {
namespace {

StatusFigures figures(std::uint64_t values, std::uint64_t ticks, std::size_t scrips, std::int64_t interval,
                      std::string lastOutput, std::size_t gaps, bool reconnecting) {
    return {"10:15:23", values, ticks, scrips, interval, std::move(lastOutput), gaps, reconnecting};
}

TEST(StatusLineText, TheLongFormSpellsOutEveryFigure) {
    EXPECT_EQ(statusText(figures(8000, 1000, 3, 10, "10:15:22", 0, false), "last import ", StatusForm::Long),
              "Status 10:15:23 - 8000 values, 1000 ticks, 3 scrips traded in the last 10 s, last import 10:15:22, "
              "0 gaps today");
    EXPECT_EQ(statusText(figures(0, 0, 0, 1, "", 1, true), "last NTDirect call ", StatusForm::Long),
              "Status 10:15:23 - 0 values, 0 ticks, 0 scrips traded in the last 1 s, last NTDirect call none, "
              "1 gaps today, RTD server reconnecting");
    EXPECT_EQ(statusText(figures(5, 2, 1, 60, "10:15:20", 0, false), "last write ", StatusForm::Long, {"store behind"}),
              "Status 10:15:23 - 5 values, 2 ticks, 1 scrips traded in the last 60 s, last write 10:15:20, "
              "0 gaps today, store behind");
}

TEST(StatusLineText, TheShortFormFitsAnEightyColumnConsoleAndKeepsItsMarks) {
    struct Case {
        const char* name;
        StatusFigures figures;
        const char* outputName;
        std::vector<std::string> marks;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"an ordinary interval",
         figures(8000, 1000, 3, 10, "10:15:22", 0, false),
         "last import ",
         {},
         "Status 10:15:23 - 1000 ticks in 3 scrips, import 10:15:22, 0 gaps"},
        {"nothing went out yet",
         figures(0, 0, 0, 10, "", 2, false),
         "last write ",
         {},
         "Status 10:15:23 - 0 ticks in 0 scrips, write none, 2 gaps"},
        {"the longest output name",
         figures(8000, 1000, 3, 10, "10:15:22", 0, false),
         "last NTDirect call ",
         {},
         "Status 10:15:23 - 1000 ticks in 3 scrips, NTDirect call 10:15:22, 0 gaps"},
        {"the scrips give way first",
         figures(0, 0, 0, 10, "10:15:22", 1, true),
         "last import ",
         {},
         "Status 10:15:23 - 0 ticks, import 10:15:22, 1 gaps, RTD reconnecting"},
        {"then the gaps",
         figures(0, 1234567, 1234, 10, "10:15:22", 12, true),
         "last NTDirect call ",
         {},
         "Status 10:15:23 - 1234567 ticks, NTDirect call 10:15:22, RTD reconnecting"},
        {"then the last output",
         figures(0, 1234567, 1234, 10, "10:15:22", 12, true),
         "last NTDirect call ",
         {"store behind"},
         "Status 10:15:23 - 1234567 ticks, RTD reconnecting, store behind"},
        {"a mark where there is room",
         figures(0, 1000, 3, 10, "10:15:22", 0, false),
         "last import ",
         {"store behind"},
         "Status 10:15:23 - 1000 ticks in 3 scrips, import 10:15:22, 0 gaps, store behind"},
    };
    for (const Case& c : cases) {
        const std::string text = statusText(c.figures, c.outputName, StatusForm::Short, c.marks);
        EXPECT_EQ(text, c.shown) << c.name;
        EXPECT_LE(text.size(), kStatusWidth) << c.name;
    }
}

TEST(StatusLineText, NoShortLineIsWiderThanTheConsoleWhateverItsFigures) {
    const StatusFigures huge = figures(~0ull, ~0ull, 1000000, 10, "10:15:22", 1000000, true);
    const std::string text = statusText(huge, "last NTDirect call ", StatusForm::Short,
                                        {"store behind", "publish behind", "recording behind"});
    EXPECT_EQ(text.size(), kStatusWidth);
    EXPECT_EQ(text.rfind("Status 10:15:23 - 18446744073709551615 ticks, RTD reconnecting", 0), 0u) << text;
}

}  // namespace
}  // namespace tickora
