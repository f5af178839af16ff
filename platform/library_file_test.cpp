#include "platform/library_file.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace tickora::platform {
namespace {

// A header as the loader sees it: the magic, then the byte that says what
// the code is for, padded to a full header.
std::string elfHeader(char elfClass) {
    return std::string(
               "\x7f"
               "ELF",
               4) +
           elfClass + std::string(59, '\1');
}

std::string peHeader(unsigned machine) {
    std::string file(0x80, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    file[0x3C] = 0x40;  // "PE\0\0" at offset 0x40
    file.replace(0x40, 4, std::string("PE\0\0", 4));
    file[0x44] = static_cast<char>(machine & 0xFF);
    file[0x45] = static_cast<char>(machine >> 8);
    return file;
}

TEST(LibraryFileBits, ReadsWhatTheCodeIsBuiltFor) {
    const struct {
        const char* name;
        std::string content;
        int bits;
    } cases[] = {
        {"ELF 32-bit", elfHeader(1), 32},
        {"ELF 64-bit", elfHeader(2), 64},
        {"ELF of no known class", elfHeader(7), 0},
        {"PE x86", peHeader(0x014C), 32},
        {"PE x64", peHeader(0x8664), 64},
        {"PE ARM64", peHeader(0xAA64), 64},
        {"PE of another machine", peHeader(0x01C4), 0},
        {"MZ without PE signature", std::string("MZ") + std::string(0x7E, '\0'), 0},
        {"text", std::string(100, 'x'), 0},
        {"too short",
         std::string("\x7f"
                     "ELF",
                     4),
         0},
    };
    testing::TempFolder folder;
    for (const auto& c : cases) {
        testing::writeFile(folder.file("library"), c.content);
        EXPECT_EQ(libraryFileBits(folder.file("library")), c.bits) << c.name;
    }
    EXPECT_EQ(libraryFileBits(folder.file("missing")), 0);
}

}  // namespace
}  // namespace tickora::platform
