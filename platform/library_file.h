#pragma once
// What a library file was built for, read from its header: it tells a
// library of the other bitness from a missing or broken one.

#include <filesystem>
#include <string>

#include "platform/dynamic_library.h"

namespace tickora::platform {

// 32 or 64 for a Windows (PE) or ELF library or program, 0 for a file that
// is neither or cannot be read.
int libraryFileBits(const std::filesystem::path& path);

// Why a library did not load, from the file the loader's search would have
// taken (empty when there is none) and the system's own reason.
LoadFailure explainLoadFailure(const std::filesystem::path& foundFile, std::string systemReason);

}  // namespace tickora::platform
