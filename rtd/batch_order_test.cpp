#include "rtd/batch_order.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace tickora {
namespace {

// "id@cell ..." of the ordered columns, then "| held>incoming ..." of the
// replaced ones.
std::string orderOf(BatchOrder& order, const std::vector<std::pair<std::int32_t, std::uint32_t>>& columns) {
    order.clear();
    for (const auto& [id, cell] : columns) order.add(id, cell);
    order.order();
    std::string text;
    for (const auto& column : order.ordered())
        text += std::to_string(column.topicId) + "@" + std::to_string(column.cell) + " ";
    text += "|";
    for (const auto& pair : order.replaced())
        text += " " + std::to_string(pair.held) + ">" + std::to_string(pair.incoming);
    return text;
}

TEST(BatchOrder, PutsColumnsInIdOrderKeepingTheLastOfEachId) {
    const struct {
        const char* what;
        std::vector<std::pair<std::int32_t, std::uint32_t>> columns;
        const char* ordered;
    } cases[] = {
        {"ascending", {{0, 1}, {3, 3}, {9, 5}}, "0@1 3@3 9@5 |"},
        {"a scrip's fields in a server's order",
         {{3, 1}, {4, 3}, {0, 5}, {2, 7}, {1, 9}, {7, 11}},
         "0@5 1@9 2@7 3@1 4@3 7@11 |"},
        {"scrips far apart, the later first",
         {{79995, 1}, {79999, 3}, {17, 5}, {16, 7}},
         "16@7 17@5 79995@1 79999@3 |"},
        {"duplicates in the server's order", {{9, 1}, {2, 3}, {9, 5}, {2, 7}, {9, 9}}, "2@7 9@9 | 1>5 3>7 5>9"},
        {"a duplicate of an ascending run", {{1, 1}, {2, 3}, {2, 5}}, "1@1 2@5 | 3>5"},
        {"ids no table holds", {{1 << 20, 1}, {-5, 3}, {4, 5}, {-5, 7}}, "-5@7 4@5 1048576@1 | 3>7"},
        {"the highest id a table holds", {{(1 << 20) - 1, 1}, {0, 3}}, "0@3 1048575@1 |"},
    };
    BatchOrder order;  // one client's: shared by the cases as by its refreshes
    for (const auto& c : cases) EXPECT_EQ(orderOf(order, c.columns), c.ordered) << c.what;
}

// A group's places belong to the refresh that filled them: the next refresh
// sees none of them, whichever ids of the group it brings.
TEST(BatchOrder, ARefreshSeesNothingOfTheRefreshBefore) {
    BatchOrder order;
    EXPECT_EQ(orderOf(order, {{13, 1}, {8, 3}, {15, 5}}), "8@3 13@1 15@5 |");
    EXPECT_EQ(orderOf(order, {{14, 1}, {9, 3}}), "9@3 14@1 |");
    EXPECT_EQ(orderOf(order, {{14, 1}, {1, 3}, {14, 5}}), "1@3 14@5 | 1>5");
    EXPECT_EQ(orderOf(order, {}), "|");
}

}  // namespace
}  // namespace tickora
