#include "platform/library_file.h"

#include <array>
#include <cstdint>
#include <fstream>

namespace tickora::platform {
namespace {

std::uint32_t littleEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

// A PE file: "MZ", the offset of "PE\0\0" at 0x3C, then the machine type.
int peBits(std::ifstream& file, const std::array<unsigned char, 64>& dosHeader) {
    const std::uint32_t peOffset = littleEndian(&dosHeader[0x3C], 4);
    std::array<unsigned char, 6> signature{};
    if (!file.seekg(peOffset) || !file.read(reinterpret_cast<char*>(signature.data()), signature.size())) return 0;
    if (signature[0] != 'P' || signature[1] != 'E' || signature[2] != 0 || signature[3] != 0) return 0;
    switch (littleEndian(&signature[4], 2)) {
        case 0x014C: return 32;  // x86
        case 0x8664: return 64;  // x64
        case 0xAA64: return 64;  // ARM64
        default: return 0;
    }
}

}  // namespace

int libraryFileBits(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<unsigned char, 64> header{};
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) return 0;
    if (header[0] == 0x7F && header[1] == 'E' && header[2] == 'L' && header[3] == 'F') {
        return header[4] == 1 ? 32 : header[4] == 2 ? 64 : 0;  // the ELF class
    }
    if (header[0] == 'M' && header[1] == 'Z') return peBits(file, header);
    return 0;
}

LoadFailure explainLoadFailure(const std::filesystem::path& foundFile, std::string systemReason) {
    if (foundFile.empty()) return {LoadFailure::Kind::NotFound, 0, {}};
    const int bits = libraryFileBits(foundFile);
    if (bits != 0 && bits != kProgramBits) return {LoadFailure::Kind::OtherBitness, bits, {}};
    return {LoadFailure::Kind::Unloadable, 0, std::move(systemReason)};
}

}  // namespace tickora::platform
