#include "platform/file_identity.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_folder.h"

namespace tickora::platform {
namespace {

using testing::TempFolder;
using testing::writeFile;

TEST(FileIdentity, SameFileWhileItGrowsAnotherOnceReplaced) {
    const TempFolder folder;
    const std::string path = folder.file("day.txt");
    EXPECT_FALSE(fileIdentity(path));

    writeFile(path, "one\n");
    const auto first = fileIdentity(path);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->regular);
    EXPECT_EQ(first->size, 4u);

    writeFile(path, "one\ntwo\n");
    const auto grown = fileIdentity(path);
    ASSERT_TRUE(grown);
    EXPECT_EQ(*grown, *first);
    EXPECT_EQ(grown->size, 8u);

    // Saved by rename, as editors do: same name and size, another file.
    const std::string copy = folder.file("day.tmp");
    writeFile(copy, "one\ntwo\n");
    std::filesystem::rename(copy, path);
    const auto replaced = fileIdentity(path);
    ASSERT_TRUE(replaced);
    EXPECT_NE(*replaced, *first);
    EXPECT_EQ(replaced->size, grown->size);

    std::filesystem::remove(path);
    EXPECT_FALSE(fileIdentity(path));
}

TEST(FileIdentity, FoldersAndFifosAreNoRegularFiles) {
    const TempFolder folder;
    const std::string fifo = folder.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {folder.path().string(), fifo}) {
        const auto identity = fileIdentity(path);
        ASSERT_TRUE(identity) << path;
        EXPECT_FALSE(identity->regular) << path;
    }
}

}  // namespace
}  // namespace tickora::platform
