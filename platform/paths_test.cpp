#include "platform/paths.h"

#include <gtest/gtest.h>

namespace tickora::platform {
namespace {

// POSIX: "/" alone separates; names keep their case.
TEST(ComparablePath, OneKeyForEverySpellingOfAFile) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/out/x.csv", "/a/out/x.csv"},
        {"/a/./out/x.csv", "/a/out/x.csv"},
        {"/a/out/../out/x.csv", "/a/out/x.csv"},
        {"/a//out///x.csv", "/a/out/x.csv"},
        {"/a/b/c/../../out/x.csv", "/a/out/x.csv"},
        {"/../a/x.csv", "/a/x.csv"},
        {"/a/out/", "/a/out"},
        {"out/x.csv", "out/x.csv"},
        {"./out/x.csv", "out/x.csv"},
        {"../out/x.csv", "../out/x.csv"},
        {"a/../../x.csv", "../x.csv"},
        {"/A/Out/X.csv", "/A/Out/X.csv"},
        {"/a/x.csv.", "/a/x.csv."},
        {"/a/x\\y.csv", "/a/x\\y.csv"},
    };
    for (const auto& [path, key] : cases) EXPECT_EQ(comparablePath(path), key) << path;
}

TEST(AsFolder, EndsInASeparatorUnlessEmpty) {
    const std::pair<const char*, const char*> cases[] = {
        {"out", "out/"}, {"out/", "out/"}, {"/a/out", "/a/out/"}, {"/", "/"}, {"", ""}};
    for (const auto& [path, folder] : cases) EXPECT_EQ(asFolder(path), folder) << path;
}

}  // namespace
}  // namespace tickora::platform
